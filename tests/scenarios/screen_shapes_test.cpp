// Every screen of the game laid out on the screen shapes players have: a
// portrait phone, 16:9, a 19.5:9 phone with its notch on either side, 21:9
// and a 4:3 tablet. The shipped app is played headless from the splash to
// the end screens, and at each screen the laid-out rectangles are judged:
//
//   - A visible element is an active UI object with an enabled graphic that
//     draws something (a colour with alpha left after its canvas groups, a
//     text that is not empty, a mesh with triangles; a mesh graphic counts by
//     its mesh, not its rectangle, which only takes presses).
//   - A backdrop is a visible element that covers the whole screen (a dim, a
//     backdrop picture, a hub's background). Backdrops lie under everything
//     by design and are not judged. A backdrop that catches presses makes
//     its screen modal: what was drawn before it is behind the dim, out of
//     play, and is judged on the screens where it is in front.
//   - Every other element lies inside the safe area, except decorations
//     (floating images and what they carry), which may drift anywhere.
//   - No two elements overlap, except an element over one of its ancestors
//     (a label on its button, a row on its panel), the parts of one control
//     (a switch's knob over its caption), anything over a decoration drawn
//     before it (a panel in front of a floating coin), and a caption over the
//     pointing figure it is shown with (the tutorial's hand). A
//     decoration drawn over an element hides it, so that overlap counts.
//
// A screen that has settled also asks for no layout: nothing on it changes a
// rect from one frame to the next (a still screen costs no layout).
//
// In play it also checks the world: the space between the level's walls is
// on screen, with at least half the thickness of every wall, the screen
// below the ground's top is the world's drawing (never the backdrop), and the
// character, every enemy and every hostage are on screen and no element but
// the tutorial's pointing hand lies over any part of them (head to feet, as
// their sprites and meshes are drawn). Each level with a tutorial is judged
// at its start, with its caption up.
//
// A failure names the shape, the screen, the elements and their rectangles
// in screen pixels (origin lower left).

#include "app/application.h"
#include "core/decor/decor.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/data/loader.h"
#include "engine/physics/collider2d.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mesh_graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/enemies/enemies.h"
#include "game/hostages/hostage_facade.h"
#include "game/level/level_container.h"
#include "game/level/level_service.h"
#include "game/level/level_switcher.h"
#include "game/player/character.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::UiRect;
using engine::Vec2;
using engine::platform::Device;
using engine::platform::RuntimePlatform;
using engine::platform::ScreenRect;

constexpr float kTolerance = 1.0f;  // pixels: rounding in the layout is not a fault

struct Shape {
  const char* name;
  int width, height;
  ScreenRect safe;  // empty: the whole screen
  RuntimePlatform platform;
};

const Shape kShapes[] = {
    {"Portrait", 1080, 2340, {0, 60, 1080, 2160}, RuntimePlatform::Android},  // a notch above, a bar below
    {"Wide16x9", 1920, 1080, {}, RuntimePlatform::Desktop},
    {"NotchLeft", 2340, 1080, {110, 0, 2230, 1080}, RuntimePlatform::Android},
    {"NotchRight", 2340, 1080, {0, 0, 2230, 1080}, RuntimePlatform::Android},
    {"Wide21x9", 2520, 1080, {}, RuntimePlatform::Android},
    {"Tablet4x3", 2048, 1536, {}, RuntimePlatform::Android},
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

std::string Show(const UiRect& r) { return fmt::format("[{:.0f},{:.0f} {:.0f}x{:.0f}]", r.x, r.y, r.width, r.height); }

UiRect Intersection(const UiRect& a, const UiRect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
bool Overlap(const UiRect& a, const UiRect& b) {
  const UiRect i = Intersection(a, b);
  return i.width > kTolerance && i.height > kTolerance;
}
bool Inside(const UiRect& inner, const UiRect& outer) {
  return inner.x >= outer.x - kTolerance && inner.y >= outer.y - kTolerance &&
         inner.x + inner.width <= outer.x + outer.width + kTolerance &&
         inner.y + inner.height <= outer.y + outer.height + kTolerance;
}
bool Holds(const UiRect& r, Vec2 p) { return r.Contains(p); }

UiRect SafeRect() {
  const ScreenRect s = Device::SafeArea();
  return {s.x, s.y, s.width, s.height};
}
UiRect ScreenRectOfDevice() {
  return {0, 0, static_cast<float>(Device::ScreenWidth()), static_cast<float>(Device::ScreenHeight())};
}

struct Element {
  const engine::GameObject* object = nullptr;
  std::string name;  // path from its canvas
  UiRect rect;       // screen pixels
  bool backdrop = false;
  bool catchesPresses = false;
  bool decoration = false;
  bool text = false;
  UiRect box;  // its RectTransform's rectangle, which a text must stay inside
};

std::string PathFrom(const engine::GameObject& root, const engine::GameObject& object) {
  std::string path = object.Name();
  for (const engine::GameObject* p = object.Parent(); p != nullptr && p != root.Parent(); p = p->Parent()) {
    path = p->Name() + "/" + path;
  }
  return path;
}

bool IsAncestor(const engine::GameObject* ancestor, const engine::GameObject* object) {
  for (const engine::GameObject* p = object->Parent(); p != nullptr; p = p->Parent()) {
    if (p == ancestor) return true;
  }
  return false;
}

// The nearest control (a button, toggle or slider) at or above the object, below its canvas.
const engine::GameObject* ControlOf(const engine::GameObject* object) {
  for (const engine::GameObject* o = object; o != nullptr; o = o->Parent()) {
    if (o->GetComponent<engine::Canvas>() != nullptr) return nullptr;
    if (o->GetComponent<engine::Selectable>() != nullptr) return o;
  }
  return nullptr;
}

// Whose surface an element is: its parent's when it stretches over the
// parent's rectangle (a button's face, a panel's inner frame), else its own.
const engine::GameObject* OwnerOf(const engine::GameObject* object) {
  const auto* rect = object->GetComponent<engine::RectTransform>();
  const engine::GameObject* parent = object->Parent();
  if (rect == nullptr || parent == nullptr || parent->GetComponent<engine::RectTransform>() == nullptr) return object;
  const bool stretches = rect->AnchorMin().x == 0 && rect->AnchorMin().y == 0 && rect->AnchorMax().x == 1 &&
                         rect->AnchorMax().y == 1 && rect->SizeDelta().x <= 0 && rect->SizeDelta().y <= 0;
  return stretches ? OwnerOf(parent) : object;
}

bool IsDecoration(const engine::GameObject& object) {
  for (const engine::GameObject* o = &object; o != nullptr; o = o->Parent()) {
    if (o->GetComponent<Core::UI::FloatingImage>() != nullptr) return true;
  }
  return false;
}

// The screen bounding box of points in an element's own space.
struct Bounds {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void Add(const engine::Affine2D& toCanvas, float scale, Vec2 p) {
    const engine::Vec3 q = toCanvas.Apply({p.x, p.y, 0.0f});
    x0 = std::min(x0, q.x * scale), y0 = std::min(y0, q.y * scale);
    x1 = std::max(x1, q.x * scale), y1 = std::max(y1, q.y * scale);
  }
  UiRect Rect() const { return x1 < x0 ? UiRect{} : UiRect{x0, y0, x1 - x0, y1 - y0}; }
};

// The block a text covers in its element's own space, placed as Text::Draw places it.
UiRect TextBlock(const engine::Text& text, const UiRect& rect) {
  const int index = std::clamp(static_cast<int>(text.alignment), 0, 8);
  const int column = index % 3, row = index / 3;
  engine::TextStyle style;
  if (!text.font.empty()) style.font = text.font;
  // As Text::Draw draws it: a bestFit line shrunk to its box, never wrapped.
  style.size = text.DrawnSize({rect.width, rect.height});
  style.align = column == 0 ? engine::TextAlign::Left : column == 1 ? engine::TextAlign::Center : engine::TextAlign::Right;
  style.wrapWidth = !text.bestFit && rect.width > 0 ? rect.width : 0;
  // A text that fits on one line is as wide as its line; a wrapped one spans the box.
  engine::TextStyle oneLine = style;
  oneLine.wrapWidth = 0;
  const Vec2 line = engine::Fonts::MeasureText(text.text, oneLine);
  const Vec2 size = line.x <= style.wrapWidth || style.wrapWidth == 0 ? line : engine::Fonts::MeasureText(text.text, style);
  const Vec2 pivot{0.5f * static_cast<float>(column), 1.0f - 0.5f * static_cast<float>(row)};
  const Vec2 at{rect.x + pivot.x * rect.width, rect.y + pivot.y * rect.height};
  return {at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
}

// The screen rectangle of what a graphic draws (a text's block of lines, a
// mesh's triangles, otherwise its rectangle); empty when it draws nothing.
UiRect DrawnRect(const engine::Graphic& graphic, const engine::RectTransform& rect, float scale) {
  const engine::Affine2D toCanvas = rect.ToCanvas();
  Bounds b;
  if (const auto* text = dynamic_cast<const engine::Text*>(&graphic)) {
    if (text->text.empty() || !(text->fontSize > 0)) return {};
    const UiRect block = TextBlock(*text, rect.Rect());
    b.Add(toCanvas, scale, block.Min());
    b.Add(toCanvas, scale, block.Max());
    b.Add(toCanvas, scale, {block.x, block.y + block.height});
    b.Add(toCanvas, scale, {block.x + block.width, block.y});
    return b.Rect();
  }
  if (dynamic_cast<const engine::MeshGraphic*>(&graphic) == nullptr) return rect.ScreenRect();
  const engine::Mesh* mesh = nullptr;
  for (const auto& c : graphic.GetGameObject().Components()) {
    if (auto* source = dynamic_cast<engine::MeshSource*>(c.get())) mesh = source->GetMesh();
  }
  if (mesh == nullptr || mesh->Empty()) return {};
  for (const engine::Vertex& v : mesh->vertices) b.Add(toCanvas, scale, v.position);
  return b.Rect();
}

// The visible elements of every drawn canvas, in drawing order.
std::vector<Element> VisibleElements(engine::Loop& loop) {
  auto& events = loop.System<engine::EventSystem>();
  events.LayoutAll();
  const UiRect screen = ScreenRectOfDevice();
  std::vector<Element> out;
  for (engine::Canvas* canvas : events.RootCanvases()) {
    const float scale = canvas->ScaleFactor();
    const engine::GameObject& root = canvas->GetGameObject();
    std::function<void(const engine::GameObject&)> walk = [&](const engine::GameObject& object) {
      if (!object.ActiveInHierarchy()) return;
      const auto* rect = object.GetComponent<engine::RectTransform>();
      if (rect != nullptr) {
        const float groupAlpha = engine::CanvasGroup::Combined(object).alpha;
        for (const auto& c : object.Components()) {
          const auto* graphic = dynamic_cast<const engine::Graphic*>(c.get());
          if (graphic == nullptr || !graphic->IsActiveAndEnabled()) continue;
          if (!(graphic->color.a * graphic->Tint().a * groupAlpha > 0.0f)) continue;
          const UiRect drawn = DrawnRect(*graphic, *rect, scale);
          if (!(drawn.width > 0.0f && drawn.height > 0.0f)) continue;
          Element e;
          e.object = &object;
          e.name = PathFrom(root, object);
          e.rect = drawn;
          e.box = rect->ScreenRect();
          e.text = dynamic_cast<const engine::Text*>(graphic) != nullptr;
          e.backdrop = Inside(screen, drawn);
          e.catchesPresses = graphic->raycastTarget && engine::CanvasGroup::Combined(object).blocksRaycasts;
          e.decoration = IsDecoration(object);
          out.push_back(e);
          break;  // one entry per object
        }
      }
      for (const auto& child : object.Children()) walk(*child);
    };
    walk(root);
  }
  return out;
}

// The elements in play: those drawn at or after the last backdrop that
// catches presses (a modal screen's dim), backdrops left out.
std::vector<Element> InPlay(const std::vector<Element>& all) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].backdrop && all[i].catchesPresses) first = i;
  }
  std::vector<Element> out;
  for (std::size_t i = first; i < all.size(); ++i) {
    if (!all[i].backdrop) out.push_back(all[i]);
  }
  return out;
}

// The faults of the laid-out interface, one line each.
std::vector<std::string> LayoutFaults(engine::Loop& loop) {
  const std::vector<Element> elements = InPlay(VisibleElements(loop));
  const UiRect safe = SafeRect();
  std::vector<std::string> faults;
  for (const Element& e : elements) {
    if (e.text && !Inside(e.rect, e.box)) {
      faults.push_back(fmt::format("{}: its text {} does not fit its box {}", e.name, Show(e.rect), Show(e.box)));
    }
    if (!e.decoration && !Inside(e.rect, safe)) {
      faults.push_back(fmt::format("{} {} lies outside the safe area {}", e.name, Show(e.rect), Show(safe)));
    }
  }
  for (std::size_t i = 0; i < elements.size(); ++i) {
    for (std::size_t j = i + 1; j < elements.size(); ++j) {
      const Element& under = elements[i];
      const Element& over = elements[j];
      if (!Overlap(under.rect, over.rect)) continue;
      if (IsAncestor(OwnerOf(under.object), over.object)) continue;
      if (under.decoration) continue;
      const engine::GameObject* control = ControlOf(under.object);
      if (control != nullptr && control == ControlOf(over.object)) continue;
      // A caption lies over the pointing figure it is shown with (the tutorial's hand, whose palm
      // dips under the caption as it points at someone standing on the ground).
      if (under.object->GetComponent<engine::MeshGraphic>() != nullptr && IsAncestor(under.object->Parent(), over.object)) {
        continue;
      }
      faults.push_back(fmt::format("{} {} overlaps {} {}", over.name, Show(over.rect), under.name, Show(under.rect)));
    }
  }
  return faults;
}

struct ScreenShapes : ::testing::TestWithParam<Shape> {
  fs::path temp = fs::temp_directory_path() /
                  ("tarvix_screen_shapes_" + std::to_string(::getpid()) + "_" + GetParam().name);
  fs::path previousRoot = engine::DefaultContentRoot();
  std::unique_ptr<engine::Loop> loop;
  std::unique_ptr<app::Application> application;

  void SetUp() override {
    fs::remove_all(temp);
    const Shape& shape = GetParam();
    engine::SetDefaultContentRoot(TARVIX_CONTENT_DIR);
    engine::platform::SetDataFolder((temp / "data").string());
    Device::Reset();
    Device::SetScreenSize(shape.width, shape.height);
    Device::SimulateSafeArea(shape.safe);
    Device::SimulatePlatform(shape.platform);
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
    loop = std::make_unique<engine::Loop>();
    loop->System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    application = std::make_unique<app::Application>(*loop);
    application->Compose();
  }
  void TearDown() override {
    application.reset();
    loop.reset();
    Device::Reset();
    engine::platform::Input::Reset();
    engine::SetDefaultContentRoot(previousRoot);
    engine::platform::SetDataFolder({});
    fs::remove_all(temp);
  }

  engine::Scene* Current() const { return application->CurrentScene(); }
  bool IsCurrent(const std::string& scene) const { return Current() != nullptr && Current()->Name() == scene; }

  // Runs frames until `done` holds (at most `limit`), then `settle` more for animations to end.
  bool RunUntil(const std::function<bool()>& done, int limit, int settle = 45) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) {
        loop->RunFrames(settle);
        return true;
      }
      loop->RunFrames(1);
    }
    return false;
  }
  bool Shown(const char* path) const {
    const engine::GameObject* object = Current() != nullptr ? Current()->Find(path) : nullptr;
    return object != nullptr && object->ActiveInHierarchy();
  }

  // Clicks the centre of the first active, interactable control at `path`
  // (or, for a plain name, named so), as a player would.
  bool Tap(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::vector<engine::Selectable*> controls;
    for (const auto& scene : loop->Scenes()) {
      if (scene->IsUnloading()) continue;
      controls.clear();
      scene->FindObjectsOfType(controls);
      for (const engine::Selectable* c : controls) {
        const auto* rect = c->GetGameObject().GetComponent<engine::RectTransform>();
        if (c->GetGameObject().Name() != name || !c->IsInteractable() || rect == nullptr) continue;
        if (name != path && scene->Find(path) != &c->GetGameObject()) continue;
        const Vec2 at = rect->ScreenRect().Center();
        auto& events = loop->System<engine::EventSystem>();
        events.PointerDown(at);
        events.PointerUp(at);
        return true;
      }
    }
    ADD_FAILURE() << GetParam().name << ": no control " << path << " to tap";
    return false;
  }

  // `still`: nothing on the screen is moving any more.
  void ExpectLaidOut(const std::string& screen, bool still = true) {
    for (const engine::Canvas* canvas : loop->System<engine::EventSystem>().RootCanvases()) {
      EXPECT_FALSE(still && canvas->NeedsLayout()) << GetParam().name << ", " << screen << ": "
                                          << canvas->GetGameObject().Path() << " changed in a settled frame";
    }
    const std::vector<std::string> faults = LayoutFaults(*loop);
    std::string text;
    for (const std::string& f : faults) text += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << GetParam().name << " " << Device::ScreenWidth() << "x" << Device::ScreenHeight()
                                << ", " << screen << ":" << text;
  }

  // The world in play: walls, ground, character and enemies.
  void ExpectPlayfieldShown(const std::string& screen) {
    const std::string where = fmt::format("{}, {}", GetParam().name, screen);
    auto* switcher = Current()->FindObjectOfType<Tarvix::LevelSwitcher>();
    ASSERT_NE(switcher, nullptr) << where;
    ASSERT_NE(switcher->CurrentLevel(), nullptr) << where;
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr) << where;
    const UiRect screenRect = ScreenRectOfDevice();
    const engine::Vec2i size = Device::ScreenSize();
    const auto toScreen = [&](float x, float y) {
      const engine::Vec3 p = camera->WorldToScreenPoint({x, y, 0.0f}, size);
      return Vec2{p.x, p.y};
    };

    engine::GameObject* walls = switcher->CurrentLevel()->GetGameObject().FindChild("Walls");
    ASSERT_NE(walls, nullptr) << where;
    // The enclosure is the outermost piece on each side (the ground, the
    // ceiling, the side walls); shelves and posts inside it are judged as
    // pieces only.
    float innerLeft = -1e9f, innerRight = 1e9f, groundTop = -1e9f, ceilingBottom = 1e9f;
    float leftmost = 1e9f, rightmost = -1e9f, lowest = 1e9f, highest = -1e9f;
    for (const auto& wall : walls->Children()) {
      const auto* box = wall->GetComponent<engine::BoxCollider2D>();
      if (box == nullptr || !wall->ActiveInHierarchy()) continue;
      const engine::Vec3 c = wall->GetTransform().Position();
      const engine::Vec3 s = wall->GetTransform().LossyScale();
      const float halfW = box->Size().x * std::abs(s.x) * 0.5f, halfH = box->Size().y * std::abs(s.y) * 0.5f;
      const float cx = c.x + box->Offset().x, cy = c.y + box->Offset().y;
      // Half its thickness on screen: its centre line is.
      const Vec2 centre = toScreen(cx, cy);
      const bool upright = halfH > halfW;
      const bool shown = upright ? centre.x >= -kTolerance && centre.x <= screenRect.width + kTolerance
                                 : centre.y >= -kTolerance && centre.y <= screenRect.height + kTolerance;
      EXPECT_TRUE(shown) << where << ": less than half of the wall " << wall->Name() << " is on screen (its centre at "
                         << centre.x << ", " << centre.y << " px)";
      if (upright && cx < leftmost) leftmost = cx, innerLeft = cx + halfW;
      if (upright && cx > rightmost) rightmost = cx, innerRight = cx - halfW;
      if (!upright && cy < lowest) lowest = cy, groundTop = cy + halfH;
      if (!upright && cy > highest) highest = cy, ceilingBottom = cy - halfH;
    }
    const Vec2 low = toScreen(innerLeft, groundTop), high = toScreen(innerRight, ceilingBottom);
    const UiRect field{low.x, low.y, high.x - low.x, high.y - low.y};
    EXPECT_TRUE(Inside(field, screenRect)) << where << ": the space between the walls " << Show(field)
                                           << " is not all on screen " << Show(screenRect);

    // Below the ground's top every spot shows a sprite of the world, never the backdrop behind it.
    std::vector<engine::SpriteRenderer*> sprites;
    Current()->FindObjectsOfType(sprites);
    const float topY = std::min(field.y, screenRect.height);
    int bare = 0;
    std::string firstBare;
    for (int i = 0; i <= 20; ++i) {
      for (int j = 0; j <= 4; ++j) {
        const Vec2 spot{screenRect.width * static_cast<float>(i) / 20.0f, topY * static_cast<float>(j) / 4.0f - 1.0f};
        const engine::Vec3 w = camera->ScreenToWorldPoint({spot.x, std::max(0.0f, spot.y), 0.0f}, size);
        const bool covered = std::any_of(sprites.begin(), sprites.end(), [&](engine::SpriteRenderer* r) {
          if (!r->IsActiveAndEnabled() || r->GetSprite() == nullptr) return false;
          const engine::Rect b = r->WorldBounds();
          return w.x >= b.x && w.x <= b.x + b.width && w.y >= b.y && w.y <= b.y + b.height;
        });
        if (!covered && bare++ == 0) firstBare = fmt::format("({:.0f}, {:.0f})", spot.x, std::max(0.0f, spot.y));
      }
    }
    EXPECT_EQ(bare, 0) << where << ": the ground does not reach the screen's edges: " << bare
                       << " spots below its top show the backdrop, the first at " << firstBare << " px";

    // The character, every enemy and every hostage show, under no element.
    std::vector<std::pair<std::string, UiRect>> actors;
    auto addActor = [&](const std::string& name, const engine::GameObject& object) {
      Bounds b;
      AddDrawnBounds(object, b, toScreen);
      actors.emplace_back(name, b.Rect());
    };
    if (auto* character = Current()->FindObjectOfType<Tarvix::Character>()) addActor("the character", character->GetGameObject());
    std::vector<Tarvix::RagdollEnemy*> enemies;
    Current()->FindObjectsOfType(enemies);
    for (const Tarvix::RagdollEnemy* enemy : enemies) addActor(enemy->GetGameObject().Name(), enemy->GetGameObject());
    std::vector<Tarvix::HostageFacade*> hostages;
    Current()->FindObjectsOfType(hostages);
    for (const Tarvix::HostageFacade* hostage : hostages) addActor(hostage->GetGameObject().Name(), hostage->GetGameObject());
    EXPECT_GE(actors.size(), 2u) << where;
    const std::vector<Element> elements = InPlay(VisibleElements(*loop));
    for (const auto& [name, drawn] : actors) {
      EXPECT_TRUE(Holds(screenRect, drawn.Center())) << where << ": " << name << " " << Show(drawn) << " is off screen";
      for (const Element& e : elements) {
        // The tutorial's hand points at them: an animated figure, not a panel.
        if (e.object->GetComponent<engine::MeshGraphic>() != nullptr) continue;
        EXPECT_FALSE(Overlap(e.rect, drawn)) << where << ": " << name << " " << Show(drawn) << " is under " << e.name
                                             << " " << Show(e.rect);
      }
    }
  }

  // Grows `b` by what the object and its children draw as sprites and meshes
  // (lines, such as the aim's laser, are left out: they are not the actor).
  template <class ToScreen>
  static void AddDrawnBounds(const engine::GameObject& object, Bounds& b, const ToScreen& toScreen) {
    if (!object.ActiveInHierarchy()) return;
    const auto add = [&](float x, float y) {
      const Vec2 p = toScreen(x, y);
      b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
    };
    if (const auto* sprite = object.GetComponent<engine::SpriteRenderer>();
        sprite != nullptr && sprite->IsActiveAndEnabled() && sprite->GetSprite() != nullptr) {
      const engine::Rect r = sprite->WorldBounds();
      add(r.x, r.y);
      add(r.x + r.width, r.y + r.height);
    }
    if (const auto* mesh = object.GetComponent<engine::MeshRenderer>(); mesh != nullptr && mesh->IsActiveAndEnabled()) {
      if (const engine::Mesh* m = mesh->CurrentMesh(); m != nullptr && !m->Empty()) {
        const engine::Affine2D toWorld = object.GetTransform().WorldMatrix();
        for (const engine::Vertex& v : m->vertices) {
          const engine::Vec3 w = toWorld.Apply({v.position.x, v.position.y, 0.0f});
          add(w.x, w.y);
        }
      }
    }
    for (const auto& child : object.Children()) AddDrawnBounds(*child, b, toScreen);
  }

  // The level select numbers each place within its group, as the game
  // titles it: the looping group's first place reads 1 ("LOOPING 1").
  void ExpectLevelSelectNumbers() {
    std::vector<engine::Button*> buttons;
    Current()->FindObjectsOfType(buttons, true);
    auto number = [&](const std::string& name) -> std::string {
      for (const engine::Button* b : buttons) {
        if (b->GetGameObject().Name() != name) continue;
        const engine::GameObject* n = b->GetGameObject().FindChild("Number");
        const auto* text = n != nullptr ? n->GetComponent<engine::Text>() : nullptr;
        return text != nullptr ? text->text : "(no number)";
      }
      return "(no button)";
    };
    EXPECT_EQ(number("Level40"), "40") << GetParam().name;
    EXPECT_EQ(number("Level41"), "1") << GetParam().name;
    EXPECT_EQ(number("Level50"), "10") << GetParam().name;
  }

  // Plays a place of the set from its start, as the level select does (a
  // replay), or with 0 the saved level again; then lets its opening settle.
  void PlayFromStart(std::int32_t place) {
    auto* switcher = Current()->FindObjectOfType<Tarvix::LevelSwitcher>();
    ASSERT_NE(switcher, nullptr);
    if (place == 0) {
      switcher->GetLevelContainer()->EndReplay();
    } else {
      ASSERT_TRUE(switcher->GetLevelContainer()->StartReplay(place)) << place;
    }
    switcher->StartLevel(false);
    loop->RunFrames(45);
  }
};

TEST_P(ScreenShapes, EveryScreenFitsTheSafeAreaWithNothingOverlappingAndTheWholePlayfieldShows) {
  engine::log::LogCapture quiet;

  ASSERT_TRUE(application->StartScene("Splash"));
  ASSERT_TRUE(RunUntil([&] { return IsCurrent("Splash"); }, 10, 30));
  ExpectLaidOut("splash");

  ASSERT_TRUE(application->StartScene("Reception"));
  ASSERT_TRUE(RunUntil([&] { return IsCurrent("Reception"); }, 10, 60));
  ExpectLaidOut("hub");

  ASSERT_TRUE(Tap("GearButton"));
  ASSERT_TRUE(RunUntil([&] { return Shown("SettingsScreen"); }, 5));
  ExpectLaidOut("hub settings");
  ASSERT_TRUE(Tap("SettingsScreen/Panel/Face/Header/CloseButton"));
  ASSERT_TRUE(RunUntil([&] { return !Shown("SettingsScreen"); }, 90, 5));

  ASSERT_TRUE(Tap("LevelSelectButton"));
  ASSERT_TRUE(RunUntil([&] { return Shown("LevelSelectScreen"); }, 5));
  ExpectLaidOut("level select");
  ExpectLevelSelectNumbers();
  ASSERT_TRUE(Tap("LevelSelectScreen/Panel/CloseButton"));
  ASSERT_TRUE(RunUntil([&] { return !Shown("LevelSelectScreen"); }, 90, 5));

  // The game on level 1, with its tutorial, then every other level that has one.
  ASSERT_TRUE(Tap("TarvixButton"));
  ASSERT_TRUE(RunUntil([&] { return IsCurrent("Tarvix"); }, 20, 90));
  EXPECT_TRUE(Shown("GameUI/Tutorial/Level1"));
  ExpectLaidOut("level 1 with its tutorial");
  ExpectPlayfieldShown("level 1");
  const engine::GameObject* tutorials = Current()->Find("GameUI/Tutorial");
  ASSERT_NE(tutorials, nullptr);
  for (std::int32_t level = 2; tutorials->FindChild(fmt::format("Level{}", level)) != nullptr; ++level) {
    PlayFromStart(level);
    const std::string screen = fmt::format("level {} with its tutorial", level);
    EXPECT_TRUE(Shown(fmt::format("GameUI/Tutorial/Level{}", level).c_str())) << screen;
    ExpectLaidOut(screen);
    ExpectPlayfieldShown(screen);
  }
  PlayFromStart(0);

  ASSERT_TRUE(Tap("PauseButton"));
  ASSERT_TRUE(RunUntil([&] { return Shown("GameUI/SettingsScreen"); }, 5));
  ExpectLaidOut("pause");
  ASSERT_TRUE(Tap("LevelMapButton"));
  ASSERT_TRUE(RunUntil([&] { return Shown("GameUI/LevelMapScreen"); }, 5));
  ExpectLaidOut("level map over the pause");
  ASSERT_TRUE(Tap("LevelMapCloseButton"));
  ASSERT_TRUE(RunUntil([&] { return !Shown("GameUI/LevelMapScreen"); }, 90, 5));
  ASSERT_TRUE(Tap("GameUI/SettingsScreen/Panel/Face/Header/CloseButton"));
  ASSERT_TRUE(RunUntil([&] { return !Shown("GameUI/SettingsScreen"); }, 90, 5));

  auto* switcher = Current()->FindObjectOfType<Tarvix::LevelSwitcher>();
  ASSERT_NE(switcher, nullptr);
  switcher->CurrentLevel()->CompleteLevel();
  ASSERT_TRUE(RunUntil([&] { return Shown("GameUI/WinScreen"); }, 400, 90));
  ExpectLaidOut("win");

  ASSERT_TRUE(Tap("ContinueButton"));
  // The level map on the way into level 2, then level 2.
  ASSERT_TRUE(RunUntil([&] { return Shown("GameUI/LevelMapScreen"); }, 200, 30));
  ExpectLaidOut("level map", /*still=*/false);  // its marker is still walking to the next level
  ASSERT_TRUE(RunUntil([&] { return !Shown("GameUI/LevelMapScreen") && switcher->CurrentLevel() != nullptr; }, 200, 60));
  ExpectPlayfieldShown("level 2");
  switcher->CurrentLevel()->FailLevel();
  ASSERT_TRUE(RunUntil([&] { return Shown("GameUI/LoseScreen"); }, 400, 90));
  ExpectLaidOut("lose");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
