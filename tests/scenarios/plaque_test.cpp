// The shipped bullet plaque reads clearly at every budget the levels may
// give, 1 to 10: full and spent icons as drawn (each sprite fitted into its
// icon's rectangle, keeping its aspect) never touch a neighbour and stay on
// the plaque.

#include "tests/scenarios/shipped_game.h"

#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/hud/bullet_plack.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct ShippedPlaque : tarvix_test::ShippedGame {};

// The drawn height of `sprite` fitted into a rect of `w` x `h` with its aspect kept.
float DrawnHeight(const std::string& sprite, float w, float h) {
  const engine::SpritePtr s = engine::SpriteLibrary::Find(sprite);
  if (!s) return h;
  const engine::Vec2 size{s->Bounds().width, s->Bounds().height};
  return size.y * std::min(w / size.x, h / size.y);
}

TEST_F(ShippedPlaque, FullAndSpentIconsNeverTouchAtAnyBudgetFromOneToTen) {
  std::filesystem::create_directories(DataFolder());
  engine::platform::SetDataFolder(DataFolder().string());
  engine::log::LogCapture quiet;
  engine::Loop loop;
  loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
  app::Application application(loop);
  application.Compose();
  ASSERT_TRUE(application.StartScene(app::Application::kGameScene));
  loop.RunFrames(1);
  ASSERT_NE(application.CurrentScene(), nullptr);
  auto* plack = application.CurrentScene()->FindObjectOfType<Tarvix::BulletPlack>(true);
  ASSERT_NE(plack, nullptr);
  ASSERT_TRUE(engine::SpriteLibrary::Find(plack->EmptyBulletSprite())) << plack->EmptyBulletSprite();

  for (int budget = 1; budget <= 10; ++budget) {
    SCOPED_TRACE(budget);
    plack->SetUpPlack(budget);
    for (int i = budget / 2; i < budget; ++i) plack->HideBullet(i);  // the lower half spent
    loop.RunFrames(1);
    const auto& icons = plack->Bullets();
    ASSERT_EQ(icons.size(), static_cast<std::size_t>(budget));
    const auto* board = plack->GetGameObject().GetComponent<engine::RectTransform>();
    ASSERT_NE(board, nullptr);
    const float half = board->Rect().height / 2;
    float previousBottom = half;
    for (const auto& ref : icons) {
      const engine::Image& icon = *ref;
      const auto* rect = icon.GetGameObject().GetComponent<engine::RectTransform>();
      const float drawn = icon.preserveAspect ? DrawnHeight(icon.sprite, rect->Rect().width, rect->Rect().height)
                                              : rect->Rect().height;
      const float y = icon.GetTransform().LocalPosition().y;
      EXPECT_LE(y + drawn / 2, previousBottom - 4) << icon.sprite << " touches the icon above or the plaque's top";
      previousBottom = y - drawn / 2;
    }
    EXPECT_GE(previousBottom, -half) << "the last icon stays on the plaque";
  }
}

}  // namespace
