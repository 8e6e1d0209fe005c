/*
 * Keeps one unwoken tree built from the level's JSON and uses it to resolve pointers, measure
 * nodes and draw the level. Build has to succeed once first: until then NodeAt returns null,
 * Bounds an empty rectangle and Draw does nothing. Bounds and Draw both ask SpawnedTemplate what
 * stands at a point, then shift that template's sprites onto the point without moving the shared
 * template itself. Build also caches the character's x, which decides the enemy template chosen on
 * either side of it.
 */
#include "editor/level_preview.h"

#include "engine/data/loader.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "game/level/points.h"

#include <algorithm>
#include <cctype>

namespace editor {
namespace {

// The names the tree is kept under in the template library (no file of the
// content folder is called so), used in turn.
constexpr const char* kPreviewKeys[] = {"editor/level-being-edited.json", "editor/level-being-edited-2.json"};

// Active as the game would see it once the tree is woken: every object from
// `node` up to its tree's root is switched on (the library's own holder
// above the root, always off, does not count).
bool ActiveOnceWoken(const engine::GameObject& node) {
  // An object without a parent is not tested, so a lone node passes whatever its own switch says.
  for (const engine::GameObject* o = &node; o != nullptr && o->Parent() != nullptr; o = o->Parent()) {
    if (!o->ActiveSelf()) return false;
  }
  return true;
}

// One sprite waiting to be drawn, with its sort keys beside it. The sequence is the list's length
// at the push, so it is unique within a list and settles ties between equal order and z. The
// sprite pointer is borrowed from the level's tree or a template, and the list lasts for one Draw.
struct Drawn {
  const engine::SpriteRenderer* sprite;
  engine::Affine2D map;
  int order;
  float z;
  std::size_t sequence;
};

// Collects the sprites of `node` and below (as the game would show them),
// each with the map to draw it through.
void CollectSprites(const engine::GameObject& node, const engine::GameObject* root, const engine::Affine2D& map,
                    std::vector<Drawn>& out) {
  if (!ActiveOnceWoken(node)) return;
  for (const auto& c : node.Components()) {
    if (const auto* sprite = dynamic_cast<const engine::SpriteRenderer*>(c.get()); sprite != nullptr && sprite->Enabled()) {
      out.push_back({sprite, map, sprite->SortingOrder(), node.GetTransform().Position().z, out.size()});
    }
  }
  // One map serves the whole template, because a template is shifted onto its point as a unit.
  for (const auto& child : node.Children()) CollectSprites(*child, root, map, out);
}

// Widens r to the smallest rectangle holding both: {0, 0, 1, 1} with {2, 0, 1, 1} gives {0, 0, 3,
// 1}. The first rectangle replaces r instead, so the placeholder square from Bounds does not
// inflate the result.
void Grow(engine::Rect& r, bool& any, const engine::Rect& add) {
  if (!any) {
    r = add;
    any = true;
    return;
  }
  const float x0 = std::min(r.x, add.x), y0 = std::min(r.y, add.y);
  const float x1 = std::max(r.x + r.width, add.x + add.width), y1 = std::max(r.y + r.height, add.y + add.height);
  r = {x0, y0, x1 - x0, y1 - y0};
}

// An inactive node ends the descent, so a hidden branch adds nothing; when no sprite is found, r
// and any keep the values they came with.
void SpriteBounds(const engine::GameObject& node, const engine::GameObject* root, Vec2 offset, engine::Rect& r,
                  bool& any) {
  if (!ActiveOnceWoken(node)) return;
  if (const auto* sprite = node.GetComponent<engine::SpriteRenderer>(); sprite != nullptr && sprite->GetSprite()) {
    engine::Rect b = sprite->WorldBounds();
    b.x += offset.x;
    b.y += offset.y;
    Grow(r, any, b);
  }
  for (const auto& child : node.Children()) SpriteBounds(*child, root, offset, r, any);
}

}  // namespace

bool LevelPreview::WouldBeActive(const engine::GameObject& node) { return ActiveOnceWoken(node); }

LevelPreview::LevelPreview(engine::TemplateLibrary& library) : library_(&library) {}

LevelPreview::~LevelPreview() {
  if (root_ != nullptr) library_->Discard(key_);
}

bool LevelPreview::Build(const Json& level, const std::string& file, std::string& error) {
  // Built under the name the current tree does not use, then swapped in: a
  // bad level keeps the old drawing.
  const char* next = key_ == kPreviewKeys[0] ? kPreviewKeys[1] : kPreviewKeys[0];
  // key_ starts null, so successful builds use the first name, then the second, then the first
  // again. Comparing pointers is enough because key_ is set only from kPreviewKeys.
  library_->Discard(next);
  engine::GameObject* built = nullptr;
  try {
    built = &library_->LoadText(next, level.dump());
  } catch (const engine::ContentError& e) {
    // An error in the level itself carries the library's name for it, so the caller's file name is
    // put in its place; an error in another file keeps that file's name.
    error = (e.File() == next ? file : e.File()) + ": " + (e.JsonPath().empty() ? "/" : e.JsonPath()) + ": " +
            e.Detail();
    return false;
  }
  // Reached only once the new tree has loaded. Objects obtained earlier from Root or NodeAt belong
  // to the old tree and must be fetched again.
  if (root_ != nullptr) library_->Discard(key_);
  root_ = built;
  key_ = next;
  characterX_ = 0;
  if (const auto* point = root_->GetComponentInChildren<Tarvix::CharacterPoint>(true)) {
    characterX_ = point->GetGameObject().GetTransform().Position().x;
  }
  return true;
}

// Consumes one "/children/N" step per turn, and an empty pointer names the root.
// "/children/2/children/0" takes child 2, then that object's child 0. A leftover such as a
// trailing slash fails the prefix test and gives null.
engine::GameObject* LevelPreview::NodeAt(const std::string& pointer) const {
  if (root_ == nullptr) return nullptr;
  engine::GameObject* node = root_;
  std::size_t at = 0;
  while (at < pointer.size()) {
    static constexpr std::string_view kChildren = "/children/";
    if (pointer.compare(at, kChildren.size(), kChildren) != 0) return nullptr;
    at += kChildren.size();
    std::size_t end = pointer.find('/', at);
    if (end == std::string::npos) end = pointer.size();
    std::size_t index = 0;
    for (std::size_t i = at; i < end; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(pointer[i]))) return nullptr;
      index = index * 10 + static_cast<std::size_t>(pointer[i] - '0');
      // Ends a long run of digits while the index is still small, so the multiplication by ten
      // cannot overflow.
      if (index > 1u << 20) return nullptr;
    }
    if (end == at || index >= node->ChildCount()) return nullptr;
    node = &node->Child(index);
    at = end;
  }
  return node;
}

std::string LevelPreview::SpawnedTemplate(const engine::GameObject& node) const {
  if (const auto* enemy = node.GetComponent<Tarvix::EnemyPoint>()) {
    const std::string type = enemy->GetEnemyType() == Tarvix::EnemyType::Green ? "green" : "red";
    // Strictly less: with characterX_ at 0, an enemy at x -3 gets _right and one at x 0 gets
    // _left. Draw's offsets play no part here, so an enemy dragged past the character turns only
    // after a rebuild.
    const bool leftOfCharacter = node.GetTransform().Position().x < characterX_;
    return "prefabs/enemy_" + type + (leftOfCharacter ? "_right.json" : "_left.json");
  }
  if (const auto* hostage = node.GetComponent<Tarvix::HostagePoint>()) {
    switch (hostage->Type) {
      case Tarvix::HostageType::Panda:
        return "prefabs/hostage_panda.json";
      case Tarvix::HostageType::Elephant:
        return "prefabs/hostage_elephant.json";
      default:
        return "prefabs/hostage_dog.json";
    }
  }
  if (node.GetComponent<Tarvix::CharacterPoint>() != nullptr) return "prefabs/character.json";
  return {};
}

engine::Rect LevelPreview::Bounds(const std::string& pointer) const {
  const engine::GameObject* node = NodeAt(pointer);
  if (node == nullptr) return {};
  const Vec3 at = node->GetTransform().Position();
  // For a node at (2, 1) this is {1.75, 0.75, 0.5, 0.5}. It survives only when no sprite is found
  // below.
  engine::Rect r{at.x - 0.25f, at.y - 0.25f, 0.5f, 0.5f};
  bool any = false;
  SpriteBounds(*node, nullptr, {0, 0}, r, any);
  if (const std::string spawned = SpawnedTemplate(*node); !spawned.empty()) {
    try {
      const engine::GameObject& t = library_->Load(spawned);
      const Vec3 origin = t.GetTransform().Position();
      // A point at x 5 and a template origin at x 1 give a shift of 4, which brings the template's
      // origin onto the point.
      SpriteBounds(t, nullptr, {at.x - origin.x, at.y - origin.y}, r, any);
    } catch (const engine::ContentError&) {
      // drawn as a marker only
    }
  }
  return r;
}

void LevelPreview::Draw(engine::Renderer& renderer, const engine::Affine2D& worldToScreen,
                        const std::vector<Offset>& offsets) const {
  if (root_ == nullptr) return;
  std::vector<Drawn> drawn;
  // Offsets add up, so a node beneath two listed nodes moved by {1, 0} and {0, 2} is drawn {1, 2}
  // away. A pointer that names no node moves nothing.
  auto offsetOf = [&](const engine::GameObject& node) {
    Vec2 by{0, 0};
    for (const Offset& o : offsets) {
      const engine::GameObject* moved = NodeAt(o.pointer);
      if (moved != nullptr && node.IsChildOf(*moved)) by = by + o.by;
    }
    return by;
  };
  // Walk the level; each point also draws the template the game spawns there.
  std::vector<const engine::GameObject*> stack{root_};
  while (!stack.empty()) {
    const engine::GameObject* node = stack.back();
    stack.pop_back();
    // Skipping here also leaves the children unpushed, so the whole branch stays out of the
    // drawing.
    if (!ActiveOnceWoken(*node)) continue;
    const Vec2 by = offsetOf(*node);
    // The offset applies before worldToScreen, so it is in world units and scales with the view.
    const engine::Affine2D map = worldToScreen * engine::Affine2D::FromTRS(by, 0, {1, 1});
    for (const auto& c : node->Components()) {
      if (const auto* sprite = dynamic_cast<const engine::SpriteRenderer*>(c.get());
          sprite != nullptr && sprite->Enabled()) {
        drawn.push_back({sprite, map, sprite->SortingOrder(), node->GetTransform().Position().z, drawn.size()});
      }
    }
    const std::string spawned = SpawnedTemplate(*node);
    if (!spawned.empty()) {
      try {
        const engine::GameObject& t = library_->Load(spawned);
        const Vec3 at = node->GetTransform().Position();
        const Vec3 origin = t.GetTransform().Position();
        CollectSprites(t, nullptr,
                       worldToScreen * engine::Affine2D::FromTRS({at.x - origin.x + by.x, at.y - origin.y + by.y}, 0, {1, 1}),
                       drawn);
      } catch (const engine::ContentError&) {
        // a missing template shows as the point's marker only
      }
    }
    // Pushed last to first so that the first child is popped next; the sequence numbers then
    // follow the tree's own order, parents before children.
    for (auto it = node->Children().rbegin(); it != node->Children().rend(); ++it) stack.push_back(it->get());
  }
  // The game's drawing order: sorting order, then farther first, then the order found.
  std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;
    return a.sequence < b.sequence;
  });
  for (const Drawn& d : drawn) {
    renderer.SetTransform(d.map);
    const_cast<engine::SpriteRenderer*>(d.sprite)->Draw(renderer, d.map);
  }
  // Each sprite set its own map, so the plain one is put back for whatever the caller draws next.
  renderer.SetTransform(worldToScreen);
}

}  // namespace editor
