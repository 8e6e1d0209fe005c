/*
 * Builds the palette objects and the starting level, and changes a level's JSON tree through steps
 * that can be undone. Set, Insert and Remove check their pointer, record the old and new value in
 * a Step and hand it to Push, which applies and stores it. Place, Duplicate and Move work out
 * values and make their changes through Set or Insert. Undo and Redo move steps between two stacks
 * and replay them through Apply. Step pointers contain array indexes, which fit only the tree they
 * were recorded in, so steps must be replayed strictly in stack order.
 */
#include "editor/level_document.h"

#include <cmath>

namespace editor {
namespace {

using Pointer = Json::json_pointer;

Json Node(const std::string& name, double x, double y, Json components) {
  Json node = Json::object();
  node["name"] = name;
  node["transform"] = Json{{"position", Json::array({x, y})}};
  node["components"] = std::move(components);
  return node;
}

Json Prefab(const std::string& file, const std::string& name) {
  Json node = Json::object();
  node["template"] = "prefabs/" + file + ".json";
  node["name"] = name;
  node["transform"] = Json{{"position", Json::array({0, 0})}};
  return node;
}

// The collider and the sprite get the same w by h, so a resize here keeps them equal. The position
// starts at the origin, and Place or NewLevel overwrites it.
Json Block(const std::string& name, const std::string& layer, double w, double h, const std::string& sprite,
           int order) {
  Json node = Json::object();
  node["name"] = name;
  node["layer"] = layer;
  node["transform"] = Json{{"position", Json::array({0, 0})}};
  node["components"] = Json::array(
      {Json{{"type", "BoxCollider2D"}, {"size", Json::array({w, h})}},
       Json{{"type", "SpriteRenderer"}, {"sprite", sprite}, {"size", Json::array({w, h})}, {"sortingOrder", order}}});
  return node;
}

Json MovingPoint(const std::string& name, double x, double y) {
  return Node(name, x, y, Json::array({Json{{"type", "MovingPoint"}}}));
}

// Rounds to the nearest multiple of grid: 1.3 on a grid of 0.5 is 2.6 steps, which rounds to 3 and
// gives 1.5. A grid of zero or less turns snapping off and avoids a division by zero.
double Snap(double value, double grid) {
  if (grid <= 0) return value;
  return std::round(value / grid) * grid;
}

// A world coordinate written as the level files write it: a few decimals,
// so that snapping and mouse moves do not write binary fractions.
double Tidy(double value) {
  const double tidy = std::round(value * 1000.0) / 1000.0;
  // Rounding a small negative such as -0.0002 gives -0.0, which equals 0 but would be written as
  // "-0.0"; this makes it plain zero.
  return tidy == 0 ? 0.0 : tidy;
}

}  // namespace

const std::vector<PaletteEntry>& Palette() {
  static const std::vector<PaletteEntry> palette = [] {
    std::vector<PaletteEntry> p;
    for (const char* type : {"Red", "Green"}) {
      p.push_back({std::string(type) + " enemy", "Enemies",
                   Node("Enemy", 0, 0, Json::array({Json{{"type", "EnemyPoint"}, {"_enemyType", type}}}))});
    }
    for (const char* type : {"Dog", "Panda", "Elephant"}) {
      p.push_back({std::string(type) + " hostage", "Hostages",
                   Node(type, 0, 0, Json::array({Json{{"type", "HostagePoint"}, {"Type", type}}}))});
    }
    const std::pair<const char*, const char*> prefabs[] = {
        {"Plank", "obstacle_plank"},       {"Dynamite", "obstacle_dynamite"},
        {"Big dynamite", "obstacle_big_dynamite"}, {"Barrel", "obstacle_barrel"},
        {"Fireworks", "obstacle_fireworks"}, {"Stone", "obstacle_stone"},
        {"Wheel", "obstacle_wheel"},       {"Box", "obstacle_box"},
        {"Rope", "obstacle_rope"},
    };
    for (const auto& [label, file] : prefabs) {
      // The label without its spaces is the base name: "Big dynamite" gives "Bigdynamite", and
      // Place adds a number, as in "Bigdynamite0".
      std::string name = label;
      std::erase(name, ' ');
      p.push_back({label, "Obstacles", Prefab(file, name)});
    }
    Json platform = Prefab("obstacle_moving_platform", "MovingPlatform");
    platform["children"] = Json::array({MovingPoint("Point2", 2, 0)});
    p.push_back({"Moving platform", "Obstacles", platform});
    p.push_back({"Wall", "Walls", Block("Wall", "Wall", 0.6, 4, "Wall", 2)});
    p.push_back({"Shelf", "Walls", Block("Shelf", "Ground", 3, 0.3, "Ground", 21)});
    return p;
  }();
  return palette;
}

// Fills the tree directly instead of through Push, so a new document has nothing to undo. The
// names of the root's children matter, because Place finds a palette entry's holder by name.
LevelDocument LevelDocument::NewLevel(const std::string& name) {
  LevelDocument doc;
  Json& level = doc.level_;
  level["name"] = name;
  level["components"] = Json::array(
      {Json{{"type", "LevelService"}, {"_firstDelay", 1.5}, {"_bulletsForLevel", 3}, {"_backgroundType", "City"}}});
  Json walls = Json::object();
  walls["name"] = "Walls";
  // With each size centred on its position the pieces meet: the ground's top is -5.5 + 1 = -4.5,
  // the height of CharacterPoint below, and the ceiling spans -10.7 to 10.7, the outer edges of
  // the side walls (10.4 + 0.3).
  Json ground = Block("Ground", "Ground", 24, 2, "Ground", 21);
  ground["transform"]["position"] = Json::array({0, -5.5});
  Json left = Block("LeftWall", "Wall", 0.6, 12, "Wall", 2);
  left["transform"]["position"] = Json::array({-10.4, 0});
  Json right = Block("RightWall", "Wall", 0.6, 12, "Wall", 2);
  right["transform"]["position"] = Json::array({10.4, 0});
  Json ceiling = Block("Ceiling", "Wall", 21.4, 0.6, "Wall", 2);
  ceiling["transform"]["position"] = Json::array({0, 5.7});
  walls["children"] = Json::array({ground, left, right, ceiling});

  Json character = Json::object();
  character["name"] = "Character";
  character["components"] = Json::array({Json{
      {"type", "CharacterService"},
      {"_characterTemplates", Json::array({Json{{"template", "prefabs/character.json"}, {"component", "Character"}}})}}});
  character["children"] =
      Json::array({Node("CharacterPoint", -7, -4.5, Json::array({Json{{"type", "CharacterPoint"}}}))});

  Json obstacles = Json::object();
  obstacles["name"] = "Obstacles";
  obstacles["components"] = Json::array(
      {Json{{"type", "HittableAudioFacade"}},
       Json{{"type", "ObstacleService"},
            {"_audioFacade", Json{{"path", "Obstacles"}, {"component", "HittableAudioFacade"}}}}});
  obstacles["children"] = Json::array();

  auto templateRef = [](const std::string& file, const std::string& component) {
    return Json{{"template", "prefabs/" + file + ".json"}, {"component", component}};
  };
  Json hostages = Json::object();
  hostages["name"] = "Hostages";
  hostages["components"] = Json::array({Json{{"type", "HostageService"},
                                             {"_dogTemplate", templateRef("hostage_dog", "HostageFacade")},
                                             {"_pandaTemplate", templateRef("hostage_panda", "HostageFacade")},
                                             {"_elephantTemplate", templateRef("hostage_elephant", "HostageFacade")}}});
  hostages["children"] = Json::array();

  Json enemiesList = Json::array();
  for (const char* type : {"Red", "Green"}) {
    std::string lower = type[0] == 'R' ? "red" : "green";
    Json entry = Json::object();
    entry["Type"] = type;
    entry["LeftSided"] = templateRef("enemy_" + lower + "_left", "RagdollEnemy");
    entry["RightSided"] = templateRef("enemy_" + lower + "_right", "RagdollEnemy");
    enemiesList.push_back(entry);
  }
  Json enemies = Json::object();
  enemies["name"] = "Enemies";
  enemies["components"] = Json::array({Json{{"type", "EnemiesService"}, {"_enemiesList", enemiesList}}});
  enemies["children"] = Json::array();

  level["children"] = Json::array({walls, character, obstacles, hostages, enemies});
  return doc;
}

bool LevelDocument::Open(const std::string& text, std::string& error) {
  // Parsed and checked in a local value first, so a failed Open leaves the current level and its
  // history as they were.
  Json level;
  if (!ReadLevelForm(text, level, error)) return false;
  if (!level.is_object() || !level.contains("name") || !level["name"].is_string()) {
    error = "a level is a JSON object with a \"name\"";
    return false;
  }
  level_ = std::move(level);
  // The old steps point into the old tree and would edit unrelated places in the new one.
  done_.clear();
  undone_.clear();
  ++revision_;
  return true;
}

void LevelDocument::Apply(const Step& step, bool forward) {
  const Pointer pointer(step.pointer);
  switch (step.kind) {
    case Kind::Set:
      // Undoing a Set that added a key has to erase it; writing back the null in before would
      // leave a member that was not there.
      if (forward || step.existed) {
        level_[pointer] = forward ? step.after : step.before;
      } else {
        level_[pointer.parent_pointer()].erase(pointer.back());
      }
      break;
    case Kind::Insert:
    case Kind::Remove: {
      // Undoing a removal is an insertion, and the other way round. For a Remove with forward
      // false the test is false == false, so the old entry goes back in at its index.
      const bool insert = (step.kind == Kind::Insert) == forward;
      Json& array = level_[pointer.parent_pointer()];
      const auto index = static_cast<std::ptrdiff_t>(std::stoul(pointer.back()));
      if (insert) {
        array.insert(array.begin() + index, step.kind == Kind::Insert ? step.after : step.before);
      } else {
        array.erase(array.begin() + index);
      }
      break;
    }
  }
  ++revision_;
}

void LevelDocument::Push(Step step) {
  // The change is made before the stacks are touched, so an exception from it leaves the history
  // alone. Undone steps are then dropped, as their pointers may not fit the changed tree.
  Apply(step, true);
  undone_.clear();
  step.group = groupDepth_ > 0 ? group_ : 0;
  done_.push_back(std::move(step));
  if (done_.size() > kUndoDepth) {
    // The oldest step goes, with the rest of its group: half a group undone
    // would leave a state that never was.
    const std::uint64_t group = done_.front().group;
    done_.pop_front();
    while (group != 0 && !done_.empty() && done_.front().group == group) done_.pop_front();
  }
}

void LevelDocument::BeginGroup() {
  // Only the outermost call takes a new number, so nested groups share it. Numbers start at 1,
  // which leaves 0 for a step on its own.
  if (groupDepth_++ == 0) group_ = ++lastGroup_;
}

void LevelDocument::EndGroup() {
  if (groupDepth_ > 0) --groupDepth_;
}

// Replaces an existing member or array entry, or adds a missing object member; the root is
// refused. at() throws when the parent or an array entry does not exist, and the catch turns that
// into false before anything has changed.
bool LevelDocument::Set(const std::string& pointer, Json value) {
  try {
    const Pointer p(pointer);
    if (p.empty()) return false;
    const Json& parent = level_.at(p.parent_pointer());
    Step step{Kind::Set, pointer, Json(), std::move(value), true};
    if (parent.is_object()) {
      step.existed = parent.contains(p.back());
      if (step.existed) step.before = parent.at(p.back());
    } else if (parent.is_array()) {
      step.before = level_.at(p);
    } else {
      return false;
    }
    // Writing the value already there succeeds without a step, so the redo steps survive. The
    // existed test lets a null be added under a missing key, where before is null too.
    if (step.existed && step.before == step.after) return true;
    Push(std::move(step));
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

bool LevelDocument::Insert(const std::string& arrayPointer, std::size_t index, Json value) {
  try {
    const Json& array = level_.at(Pointer(arrayPointer));
    if (!array.is_array()) return false;
    // The clamped index goes into the step, because undo erases by it: index 10 in a list of 3 is
    // stored as 3.
    index = std::min(index, array.size());
    Push(Step{Kind::Insert, arrayPointer + "/" + std::to_string(index), Json(), std::move(value), true});
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

bool LevelDocument::Remove(const std::string& pointer) {
  try {
    const Pointer p(pointer);
    if (p.empty() || !level_.at(p.parent_pointer()).is_array()) return false;
    Json entry = level_.at(p);
    Push(Step{Kind::Remove, pointer, std::move(entry), Json(), true});
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

std::string LevelDocument::HolderPointer(const std::string& holder) const {
  // The first root child with the name wins. In a level from NewLevel, "Obstacles" is the third
  // child and gives "/children/2".
  const Json& children = level_.value("children", Json::array());
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].is_object() && children[i].value("name", "") == holder) {
      return "/children/" + std::to_string(i);
    }
  }
  return {};
}

std::string LevelDocument::UniqueName(const Json& children, const std::string& base) const {
  // Counts up from 0 until no sibling has the name, so gaps are filled: with Box0 and Box2
  // present, Box gives Box1.
  for (int n = 0;; ++n) {
    const std::string name = base + std::to_string(n);
    bool taken = false;
    for (const Json& child : children) taken = taken || (child.is_object() && child.value("name", "") == name);
    if (!taken) return name;
  }
}

std::string LevelDocument::Place(const PaletteEntry& entry, double x, double y) {
  const std::string holder = HolderPointer(entry.holder);
  if (holder.empty()) return {};
  const Group group(*this);  // a holder's new children list and the object undo together
  Json& holderNode = level_[Pointer(holder)];
  if (!holderNode.contains("children")) {
    if (!Set(holder + "/children", Json::array())) return {};
  }
  // Looked up after Set, which may just have created the list. Its size before the insertion is
  // the new node's index.
  const Json& children = level_[Pointer(holder + "/children")];
  Json object = entry.object;
  object["name"] = UniqueName(children, object.value("name", "Object"));
  object["transform"]["position"] = Json::array({Tidy(x), Tidy(y)});
  const std::size_t index = children.size();
  if (!Insert(holder + "/children", index, std::move(object))) return {};
  return holder + "/children/" + std::to_string(index);
}

std::string LevelDocument::Duplicate(const std::string& pointer, double dx, double dy) {
  try {
    const Pointer p(pointer);
    const Json& array = level_.at(p.parent_pointer());
    if (!array.is_array()) return {};
    Json copy = level_.at(p);
    if (!copy.is_object()) return {};
    // The old number is dropped before a new one is added, so a copy of Plank0 becomes Plank1, if
    // that is free, and not Plank00.
    std::string base = copy.value("name", "Object");
    while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
    copy["name"] = UniqueName(array, base);
    Json position = copy["transform"].value("position", Json::array({0, 0}));
    copy["transform"]["position"] =
        Json::array({Tidy(position[0].get<double>() + dx), Tidy(position[1].get<double>() + dy)});
    // The copy goes right after its original, so later siblings move up by one and pointers to
    // them held elsewhere no longer fit.
    const std::size_t index = std::stoul(p.back()) + 1;
    if (!Insert(p.parent_pointer().to_string(), index, std::move(copy))) return {};
    return p.parent_pointer().to_string() + "/" + std::to_string(index);
  } catch (const Json::exception&) {
    return {};
  }
}

bool LevelDocument::Move(const std::string& pointer, double dx, double dy, double grid) {
  try {
    const Json& node = level_.at(Pointer(pointer));
    Json position = Json::array({0, 0});
    if (node.contains("transform") && node["transform"].contains("position")) {
      position = node["transform"]["position"];
    }
    // The resulting position is snapped, not the offset, so an object off the grid lands on it: x
    // 0.3 moved by 1 on a grid of 0.5 goes to 1.5.
    const double x = Tidy(Snap(position.at(0).get<double>() + dx, grid));
    const double y = Tidy(Snap(position.at(1).get<double>() + dy, grid));
    // Set can add only the last part of a path, so a node without a transform gets the whole
    // object at once.
    if (!node.contains("transform")) {
      return Set(pointer + "/transform", Json{{"position", Json::array({x, y})}});
    }
    return Set(pointer + "/transform/position", Json::array({x, y}));
  } catch (const Json::exception&) {
    return false;
  }
}

bool LevelDocument::Undo() {
  if (done_.empty()) return false;
  // Steps come off the end until the group number changes; a 0 stops after one. A group of B then
  // C is undone as C, B, which leaves B on top for Redo to run first.
  const std::uint64_t group = done_.back().group;
  do {
    Step step = std::move(done_.back());
    done_.pop_back();
    Apply(step, false);
    undone_.push_back(std::move(step));
  } while (group != 0 && !done_.empty() && done_.back().group == group);
  return true;
}

bool LevelDocument::Redo() {
  if (undone_.empty()) return false;
  // Steps go back onto done_ directly, not through Push, which would clear the stack being read
  // here.
  const std::uint64_t group = undone_.back().group;
  do {
    Step step = std::move(undone_.back());
    undone_.pop_back();
    Apply(step, true);
    done_.push_back(std::move(step));
  } while (group != 0 && !undone_.empty() && undone_.back().group == group);
  return true;
}

}  // namespace editor
