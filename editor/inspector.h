#pragma once
// The inspector's model: the registered fields of the selected object's
// components, as the component registry describes them (name, value type,
// range, enumeration members), with the value each one has in the level,
// and the edit of one value as one undoable command of the document.
//
// Where a value comes from. A plain node's components are in the level:
// a field the component sets is the level's own, one it leaves out has the
// type's default (what its constructor sets). A node that nests a template
// file ({"template": "prefabs/obstacle_plank.json"}) shows the components
// of that file's root: a field takes the node's override for that
// component when it has one, else the file's value, else the default; an
// edit writes the node's override ("overrides": [{"type": "WoodLogic",
// "_field": value}]), so the template file itself is never touched.
//
// Refusing values. An edit is judged by the loader's own rules before it is
// made (app::CheckFieldValue: the field's range, its type, an enumeration's
// members), and a refused value leaves the document as it was; the message
// is the one --check-content prints for that value in that file, e.g.
// "levels/level07.json: /components/0/_firstDelay: expected a number from 0
// to 60, found 700".
//
// Who owns what: the inspector holds the registry and the content root it
// was given (both outlive it) and a cache of each component type's defaults
// and of the template files it read. Main thread only.

#include "editor/level_document.h"
#include "engine/data/registry.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace editor {

struct InspectorField {
  std::string component;  // the component's registered type name
  std::string name;       // the field's name as files spell it
  std::string typeName;   // the registry's name of its value type ("number", "32-bit integer", ...)
  engine::ValueKind kind = engine::ValueKind::Float;
  std::optional<engine::NumberRange> range;
  std::vector<std::string> choices;  // an enumeration's members, in order
  Json value;                        // the value in effect (null when it has no JSON form: references)
  bool own = false;                  // the level itself sets it
  bool editable = true;              // numbers, switches, texts, vectors, colours and enumerations
  std::string pointer;               // where the level holds (or would hold) it

  // "from 0 to 60" or empty.
  std::string RangeText() const { return range ? range->Text() : std::string(); }
};

struct InspectorComponent {
  std::string type;
  bool fromTemplate = false;  // a component of the nested template file, edited through overrides
  std::vector<InspectorField> fields;
};

class Inspector {
 public:
  Inspector(const engine::Registry& registry, std::filesystem::path contentRoot);

  // The components of the node at `nodePointer` in `level`: the game's own
  // behaviour first, then the engine's scenery (colliders, bodies,
  // renderers), each in file order; empty when the pointer names no node.
  // Unregistered types are left out.
  std::vector<InspectorComponent> Inspect(const Json& level, const std::string& nodePointer) const;
  // One field of the node (by component type and field name), if it has it.
  std::optional<InspectorField> Find(const Json& level, const std::string& nodePointer, const std::string& component,
                                     const std::string& field) const;

  // Writes `value` as `field`'s value (one command). Empty on success, else
  // the loader's message for the value at the field's place in `file`, and
  // the document is unchanged. A value equal to the one in effect is no change.
  std::string Apply(LevelDocument& doc, const std::string& file, const InspectorField& field, Json value) const;

  // The value one step up (+1) or down (-1) from `field`'s: a whole number
  // by 1, any other number by a hundredth of its range (at least 0.05) or
  // by 0.1 without one, an enumeration to its next or previous member, a
  // switch flipped; vectors step each axis. The result is not clamped: the
  // loader judges it.
  static Json Stepped(const InspectorField& field, int direction);

  // The text a value is shown as ("1.5", "[3, 0.4]", "City", "on").
  static std::string Show(const InspectorField& field);

 private:
  struct Defaults {
    std::map<std::string, Json> values;  // by field name; absent: no JSON form
  };
  const Defaults& DefaultsOf(const engine::TypeInfo& info) const;
  const Json* TemplateRoot(const std::string& path) const;
  InspectorField Describe(const engine::TypeInfo& info, const engine::FieldInfo& field) const;
  std::vector<InspectorComponent> Ordered(std::vector<InspectorComponent> components) const;

  const engine::Registry* registry_;
  std::filesystem::path root_;
  mutable std::map<std::string, Defaults> defaults_;
  mutable std::map<std::string, std::optional<Json>> templates_;
};

}  // namespace editor
