/*
 * Turns a level node into lists of components and fields to show, and writes edited values back
 * through the document. Inspect layers each field's value from the component's built-in default,
 * then the template or the node, and gives the field the JSON pointer where a write belongs. Apply
 * checks a new value, then follows that pointer, adding an override entry when the node has none.
 * Component defaults and parsed templates are cached on first use.
 */
#include "editor/inspector.h"

#include "app/content_check.h"
#include "engine/data/record_json.h"
#include "engine/scene/component.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace editor {

namespace {

using Pointer = Json::json_pointer;
using engine::ValueKind;

// The result points into `level`, so it must not be kept across an edit of the document. Null
// covers both a missing path and a malformed pointer.
const Json* At(const Json& level, const std::string& pointer) {
  try {
    const Json& node = level.at(Pointer(pointer));
    return &node;
  } catch (const Json::exception&) {
    return nullptr;
  }
}

// A float's text as authored content writes it: 0.1f reads back as 0.1,
// not as the double nearest the float.
double Tidy(double value) {
  // Six significant digits drop the noise of widening: 0.1f is about 0.10000000149 as a double,
  // formats as "0.1" and parses back to 0.1.
  const double tidy = std::stod(fmt::format("{:.6g}", value));
  // Negative zero compares equal to 0, so this also removes its sign.
  return tidy == 0 ? 0.0 : tidy;
}

// Reaches floats in nested arrays; integers and objects pass through as they are.
Json TidyNumbers(Json value) {
  if (value.is_number_float()) return Tidy(value.get<double>());
  if (value.is_array()) {
    for (Json& e : value) e = TidyNumbers(std::move(e));
  }
  return value;
}

bool IsNumberKind(ValueKind kind) {
  return kind == ValueKind::Int32 || kind == ValueKind::UInt32 || kind == ValueKind::Float || kind == ValueKind::Double;
}

bool IsVectorKind(ValueKind kind) {
  return kind == ValueKind::Vec2 || kind == ValueKind::Vec3 || kind == ValueKind::Vec2i || kind == ValueKind::Vec3i;
}

// The entry of a nested node's overrides that changes its root's `type`, or -1.
int OverrideIndex(const Json& node, const std::string& type) {
  const auto overrides = node.find("overrides");
  if (overrides == node.end() || !overrides->is_array()) return -1;
  for (std::size_t i = 0; i < overrides->size(); ++i) {
    const Json& o = (*overrides)[i];
    if (!o.is_object() || o.value("type", std::string()) != type) continue;
    const auto path = o.find("path");
    // Entries with a non-empty path are passed over, and the first match wins.
    if (path == o.end() || (path->is_string() && path->get<std::string>().empty())) return static_cast<int>(i);
  }
  return -1;
}

// Four decimals at most, without trailing zeros: 0.25 goes from "0.2500" to "0.25", and 3 from
// "3.0000" through "3." to "3". A tiny negative such as -0.00001 ends as "-0" and is shown as "0".
std::string Number(double v) {
  std::string text = fmt::format("{:.4f}", v);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

}  // namespace

Inspector::Inspector(const engine::Registry& registry, std::filesystem::path contentRoot)
    : registry_(&registry), root_(std::move(contentRoot)) {}

const Inspector::Defaults& Inspector::DefaultsOf(const engine::TypeInfo& info) const {
  const auto found = defaults_.find(info.name);
  if (found != defaults_.end()) return found->second;
  // The entry is made before the check for create, so a type that cannot be created is cached too,
  // with no values.
  Defaults& out = defaults_[info.name];
  if (!info.create) return out;
  // This component lives only for the call; what the cache keeps is JSON read from its fields.
  const std::unique_ptr<engine::Component> made = info.create();
  void* owner = static_cast<engine::Component*>(made.get());
  for (const engine::FieldInfo& field : info.fields) {
    try {
      Json value = Json::parse(engine::detail::RecordToJson(*field.type, field.address(owner)));
      // Enums are turned from number to member name, the form that `choices` uses. A number
      // without a name stays a number.
      if (field.type->kind == ValueKind::Enum && value.is_number_integer()) {
        if (const std::string* name = field.type->enumInfo->NameOf(value.get<std::int64_t>())) value = *name;
      }
      out.values[field.name] = TidyNumbers(std::move(value));
    } catch (const std::exception&) {
      // A reference, or a record that holds one: no JSON form to show.
    }
  }
  return out;
}

// A failure is cached as well, as an empty optional: a file that is missing or does not parse is
// tried once, and later calls return null without reading it again.
const Json* Inspector::TemplateRoot(const std::string& path) const {
  auto found = templates_.find(path);
  if (found == templates_.end()) {
    std::optional<Json> root;
    // Only files under the content root, as the loader reads them.
    const std::filesystem::path relative(path);
    // Joining an absolute path would discard root_, and ".." could climb out of it. The test is on
    // the text, so ".." inside a file name is refused too.
    if (!relative.is_absolute() && path.find("..") == std::string::npos) {
      std::ifstream in(root_ / relative, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Json tree;
      std::string error;
      if (in && ReadLevelForm(text, tree, error) && tree.is_object()) root = std::move(tree);
    }
    found = templates_.emplace(path, std::move(root)).first;
  }
  return found->second ? &*found->second : nullptr;
}

// Fills in what depends on the type alone. Inspect adds the pointer and replaces the default when
// the template or the node gives a value. The value stays null when the default has no JSON form.
InspectorField Inspector::Describe(const engine::TypeInfo& info, const engine::FieldInfo& field) const {
  InspectorField out;
  out.component = info.name;
  out.name = field.name;
  out.typeName = field.type->name;
  out.kind = field.type->kind;
  out.range = field.range;
  if (field.type->kind == ValueKind::Enum && field.type->enumInfo != nullptr) {
    for (const auto& member : field.type->enumInfo->members) out.choices.push_back(member.first);
  }
  out.editable = IsNumberKind(out.kind) || IsVectorKind(out.kind) || out.kind == ValueKind::Bool ||
                 out.kind == ValueKind::String || out.kind == ValueKind::Color || out.kind == ValueKind::Enum;
  const auto& defaults = DefaultsOf(info).values;
  if (const auto d = defaults.find(field.name); d != defaults.end()) out.value = d->second;
  return out;
}

// Lists the nested template's root components first, then the node's own, and lets Ordered arrange
// them. A pointer that names no object gives an empty list, and component types the registry does
// not know are skipped.
std::vector<InspectorComponent> Inspector::Inspect(const Json& level, const std::string& nodePointer) const {
  std::vector<InspectorComponent> out;
  const Json* node = At(level, nodePointer);
  if (node == nullptr || !node->is_object()) return out;

  // The nested template's root components, through the node's overrides.
  const auto nested = node->find("template");
  if (nested != node->end() && nested->is_string()) {
    const Json* root = TemplateRoot(nested->get<std::string>());
    // With a null root the default iterator is only a placeholder; the null test on the next line
    // comes first, so it is never compared.
    const auto components = root != nullptr ? root->find("components") : Json::const_iterator();
    if (root != nullptr && components != root->end() && components->is_array()) {
      const auto overrides = node->find("overrides");
      // The index a new override would get. With two overrides and none for this type, a field's
      // pointer ends in "/overrides/2/" and its name; that parent does not exist yet, which is how
      // Apply knows it has to add the entry.
      const std::size_t appended = overrides != node->end() && overrides->is_array() ? overrides->size() : 0;
      for (const Json& c : *components) {
        const engine::TypeInfo* info = c.is_object() ? registry_->Find(c.value("type", std::string())) : nullptr;
        if (info == nullptr) continue;
        const int index = OverrideIndex(*node, info->name);
        const Json* entry = index >= 0 ? &(*overrides)[static_cast<std::size_t>(index)] : nullptr;
        InspectorComponent component{info->name, true, {}};
        for (const engine::FieldInfo& f : info->fields) {
          InspectorField field = Describe(*info, f);
          field.pointer = fmt::format("{}/overrides/{}/{}", nodePointer, index >= 0 ? static_cast<std::size_t>(index) : appended,
                                      f.name);
          // The override wins over the template's value, which wins over the default. Only the
          // override marks the field as the node's own.
          if (entry != nullptr && entry->contains(f.name)) {
            field.value = (*entry)[f.name];
            field.own = true;
          } else if (c.contains(f.name)) {
            field.value = c[f.name];
          }
          component.fields.push_back(std::move(field));
        }
        out.push_back(std::move(component));
      }
    }
  }

  const auto components = node->find("components");
  if (components == node->end() || !components->is_array()) return Ordered(std::move(out));
  for (std::size_t i = 0; i < components->size(); ++i) {
    const Json& c = (*components)[i];
    const engine::TypeInfo* info = c.is_object() ? registry_->Find(c.value("type", std::string())) : nullptr;
    if (info == nullptr) continue;
    InspectorComponent component{info->name, false, {}};
    for (const engine::FieldInfo& f : info->fields) {
      InspectorField field = Describe(*info, f);
      // `i` counts skipped entries too, so the pointer matches the component's real place in the
      // document.
      field.pointer = fmt::format("{}/components/{}/{}", nodePointer, i, f.name);
      if (c.contains(f.name)) {
        field.value = c[f.name];
        field.own = true;
      }
      component.fields.push_back(std::move(field));
    }
    out.push_back(std::move(component));
  }
  return Ordered(std::move(out));
}

// Scripted components move to the front; the stable partition keeps the order within both groups.
std::vector<InspectorComponent> Inspector::Ordered(std::vector<InspectorComponent> components) const {
  std::stable_partition(components.begin(), components.end(), [this](const InspectorComponent& c) {
    const engine::TypeInfo* info = registry_->Find(c.type);
    return info != nullptr && info->role == engine::ComponentRole::Scripted;
  });
  return components;
}

std::optional<InspectorField> Inspector::Find(const Json& level, const std::string& nodePointer,
                                              const std::string& component, const std::string& field) const {
  // The loop keeps the temporary list alive, so the field can be moved out of it. If the template
  // and the node both have this component type, the template's is found first.
  for (InspectorComponent& c : Inspect(level, nodePointer)) {
    if (c.type != component) continue;
    for (InspectorField& f : c.fields) {
      if (f.name == field) return std::move(f);
    }
  }
  return std::nullopt;
}

// Returns an empty string on success or when there is nothing to do, otherwise the reason for the
// refusal. The check runs before any write, so a refused value leaves the document untouched.
std::string Inspector::Apply(LevelDocument& doc, const std::string& file, const InspectorField& field,
                             Json value) const {
  // A value equal to an inherited one is still written when the node does not own it, which fixes
  // it on this node.
  if (value == field.value && field.own) return {};
  std::string refused =
      app::CheckFieldValue(*registry_, root_, file, field.pointer, field.component, field.name, value.dump());
  if (!refused.empty()) return refused;
  const Pointer pointer(field.pointer);
  // The parent is the component or override entry. When it exists, only the one field is set.
  if (At(doc.Level(), pointer.parent_pointer().to_string()) != nullptr) {
    if (!doc.Set(field.pointer, std::move(value))) return file + ": " + field.pointer + ": not in the level";
    return {};
  }
  // A template's component without an override yet: the node gains one.
  const std::string overrides = pointer.parent_pointer().parent_pointer().to_string();
  const Json* existing = At(doc.Level(), overrides);
  // The list is copied, extended and set whole, so the entry and its field arrive in a single Set.
  // An `overrides` that is not an array is replaced.
  Json list = existing != nullptr && existing->is_array() ? *existing : Json::array();
  Json entry = Json::object();
  // The entry has a type and no path, which is what OverrideIndex looks for, so the next Inspect
  // finds it.
  entry["type"] = field.component;
  entry[field.name] = std::move(value);
  list.push_back(std::move(entry));
  if (!doc.Set(overrides, std::move(list))) return file + ": " + overrides + ": not in the level";
  return {};
}

Json Inspector::Stepped(const InspectorField& field, int direction) {
  const auto step = [&](const Json& v, bool whole) -> Json {
    if (!v.is_number()) return v;
    if (whole) return v.get<std::int64_t>() + direction;
    // Rounding to six decimals after the step stops error from building up: 0.2 + 0.1 gives
    // 0.30000000000000004 and is stored as 0.3.
    return Tidy(std::round((v.get<double>() + 0.1 * direction) * 1e6) / 1e6);
  };
  // The field's kind decides, not how the number is written: a Float stored as 2 steps to 2.1, an
  // Int32 to 3.
  const bool whole = field.kind == ValueKind::Int32 || field.kind == ValueKind::UInt32 ||
                     field.kind == ValueKind::Vec2i || field.kind == ValueKind::Vec3i;
  switch (field.kind) {
    case ValueKind::Bool: return field.value.is_boolean() ? Json(!field.value.get<bool>()) : Json(true);
    case ValueKind::Enum: {
      if (field.choices.empty()) return field.value;
      const auto n = static_cast<int>(field.choices.size());
      // A name that is not among the choices leaves -1, so a step of +1 lands on the first choice.
      int at = -1;
      for (int i = 0; i < n; ++i) {
        if (field.value.is_string() && field.value.get<std::string>() == field.choices[static_cast<std::size_t>(i)]) at = i;
      }
      if (field.value.is_number_integer()) at = static_cast<int>(field.value.get<std::int64_t>());
      // The second modulo handles negatives, as % keeps the sign: with n = 3, at = 0 and direction
      // -1, -1 % 3 is -1, plus 3 is 2, the last choice.
      const int next = ((at + direction) % n + n) % n;
      return field.choices[static_cast<std::size_t>(next)];
    }
    default:
      break;
  }
  if (field.value.is_array()) {
    Json out = Json::array();
    // All numbers of a vector or colour step together; other elements are kept.
    for (const Json& e : field.value) out.push_back(step(e, whole));
    return out;
  }
  // A missing value counts as 0, and a value that is not a number comes back unchanged.
  return step(field.value.is_null() ? Json(0) : field.value, whole);
}

std::string Inspector::Show(const InspectorField& field) {
  const Json& v = field.value;
  if (v.is_null()) return field.editable ? "-" : "(reference)";
  if (v.is_boolean()) return v.get<bool>() ? "on" : "off";
  if (v.is_string()) return v.get<std::string>();
  // Must come before the general number test, which integers pass as well.
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number()) return Number(v.get<double>());
  if (v.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ", ";
      out += v[i].is_number() ? Number(v[i].get<double>()) : v[i].dump();
    }
    return out + "]";
  }
  std::string text = v.dump();
  // Longer text is cut to 37 bytes plus the dots, 40 in all.
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

}  // namespace editor
