// The bullet plaque: its size and icon layout per budget, when it rebuilds
// and when it only refills, and the indices it ignores.

#include "tests/game/bullets/shooting_fixture.h"

#include "engine/core/loop.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace shooting_test {
namespace {

class Plaque : public ShootingFixture {
 protected:
  engine::RectTransform* Find(const Tarvix::BulletPlack&) const { return plackRect; }
  std::vector<std::string> Sprites(const Tarvix::BulletPlack& p) const {
    std::vector<std::string> out;
    for (const auto& icon : p.Bullets()) out.push_back(icon->sprite == p.FullBulletSprite() ? "full" : "empty");
    return out;
  }
};

// Icons 40 high and a budget of 5: a margin of 140, a plaque 340 high, the
// icons at 130, 90, 50, 10 and -30, upright on a turned plaque.
TEST_F(Plaque, LaysOutTheIconsOfTheBudget) {
  Tarvix::BulletPlack& plack = Plack(40);
  Find(plack)->SetLocalRotation(90);
  plack.SetUpPlack(5);
  EXPECT_FLOAT_EQ(Find(plack)->Rect().height, 340);
  EXPECT_FLOAT_EQ(Find(plack)->Rect().width, 100) << "the short axis is kept";
  ASSERT_EQ(plack.Bullets().size(), 5u);
  const float expected[] = {130, 90, 50, 10, -30};
  for (std::size_t i = 0; i < 5; ++i) {
    const engine::GameObject& icon = plack.Bullets()[i]->GetGameObject();
    EXPECT_EQ(icon.Parent(), &Find(plack)->GetGameObject());
    EXPECT_TRUE(icon.ActiveSelf());
    EXPECT_FLOAT_EQ(icon.GetTransform().LocalPosition().y, expected[i]);
    EXPECT_NEAR(icon.GetTransform().Rotation(), 0, 1e-4f);
  }
  EXPECT_EQ(Sprites(plack), (std::vector<std::string>(5, "full")));
}

// The first level always builds; the same budget again keeps the icons and
// refills them; another budget rebuilds; 0 leaves the margin alone.
TEST_F(Plaque, RebuildsOnlyWhenTheBudgetChanges) {
  Tarvix::BulletPlack& plack = Plack(40);
  plack.SetUpPlack(0);
  EXPECT_FLOAT_EQ(Find(plack)->Rect().height, 300) << "no icons and a budget of 0: nothing to change";
  plack.SetUpPlack(3);
  ASSERT_EQ(plack.Bullets().size(), 3u);
  EXPECT_FLOAT_EQ(Find(plack)->Rect().height, 260);
  const engine::Image* first = plack.Bullets()[0].Get();
  plack.HideBullet(2);
  plack.HideBullet(1);
  EXPECT_EQ(Sprites(plack), (std::vector<std::string>{"full", "empty", "empty"}));

  plack.SetUpPlack(3);
  EXPECT_EQ(plack.Bullets()[0].Get(), first) << "same budget, same icons";
  EXPECT_EQ(Sprites(plack), (std::vector<std::string>(3, "full")));

  plack.SetUpPlack(0);
  EXPECT_TRUE(plack.Bullets().empty());
  EXPECT_FLOAT_EQ(Find(plack)->Rect().height, 140);
  loop.RunFrames(1);
  EXPECT_EQ(Find(plack)->GetGameObject().ChildCount(), 0u) << "the old icons are gone";
}

TEST_F(Plaque, IgnoresIndicesOutsideTheIcons) {
  Tarvix::BulletPlack& plack = Plack(40);
  plack.SetUpPlack(2);
  for (int index : {-1, 2, 3, 1000}) plack.HideBullet(index);
  EXPECT_EQ(Sprites(plack), (std::vector<std::string>(2, "full")));
  plack.SetUpPlack(-4);
  EXPECT_TRUE(plack.Bullets().empty()) << "a negative budget counts as none";
}

}  // namespace
}  // namespace shooting_test
