/*
 * Keeps the tables behind the registry's templates: type, enumeration and value slots by C++ type,
 * components by name and in registration order, and installers by name. Register checks a
 * component's name and type first, lets Describe fill the slot, and only then calls
 * FinishComponent, which makes it findable. Slots are heap objects, so the raw pointers that the
 * tables and field descriptions hold to them survive a rehash. Mistakes in registration throw
 * std::logic_error, while a lookup that finds nothing returns null, false or nullopt.
 */
#include "engine/data/registry.h"

#include "engine/inject/installer.h"
#include "engine/scene/component.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

namespace engine {

std::string DemangledName(std::type_index type) {
  int status = 0;
  // __cxa_demangle returns malloc'ed memory, hence std::free as the deleter. When it fails, the
  // mangled name is returned instead.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string DemangledName(const std::type_info& type) { return DemangledName(std::type_index(type)); }

std::optional<std::int64_t> EnumInfo::ValueOf(std::string_view memberName) const {
  for (const auto& [n, v] : members) {
    if (n == memberName) return v;
  }
  return std::nullopt;
}

// Members may share a number; the first one listed then gives the name. The pointer aims into
// `members`, which registering the enumeration again replaces.
const std::string* EnumInfo::NameOf(std::int64_t value) const {
  for (const auto& [n, v] : members) {
    if (v == value) return &n;
  }
  return nullptr;
}

// The result points into the `fields` vector, so don't keep it while Describe is still adding
// fields: a push_back may move them.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  for (const FieldInfo& f : fields) {
    if (f.name == fieldName) return &f;
  }
  return nullptr;
}

std::string NumberRange::Text() const {
  if (aboveMin) return fmt::format("above {} and at most {}", min, max);
  return fmt::format("from {} to {}", min, max);
}

namespace {

// Whether a value type holds numbers a NumberRange can bound (numbers,
// vectors, and lists or arrays of them).
bool HoldsNumbers(const ValueType& type) {
  // Looks through lists to their elements, so a list of Vec2 counts. Colours, enumerations and
  // records do not.
  switch (type.kind) {
    case ValueKind::Int32:
    case ValueKind::UInt32:
    case ValueKind::Float:
    case ValueKind::Double:
    case ValueKind::Vec2:
    case ValueKind::Vec3:
    case ValueKind::Vec2i:
    case ValueKind::Vec3i:
      return true;
    case ValueKind::List:
    case ValueKind::Array:
      return type.element != nullptr && HoldsNumbers(*type.element);
    default:
      return false;
  }
}

}  // namespace

Registry::Registry() = default;
Registry::~Registry() = default;

// Creates the slot on first request, for components and records alike. A slot's existence
// therefore doesn't mean the type is registered.
TypeInfo& Registry::TypeSlot(std::type_index type) {
  auto& slot = types_[type];
  if (!slot) slot = std::make_unique<TypeInfo>(type);
  return *slot;
}

// A field of an enumeration type may ask for the slot before Enum names its members; FinishEnum
// later fills the same object, so either order works.
EnumInfo& Registry::EnumSlot(std::type_index type) {
  auto& slot = enums_[type];
  if (!slot) slot = std::make_unique<EnumInfo>();
  return *slot;
}

// The entry is in the table before the caller fills it in. A record that holds a vector of its own
// type thus finds the entry on the inner request instead of recursing without end.
ValueType& Registry::NewValueType(std::type_index type, bool& fresh) {
  auto& slot = values_[type];
  fresh = !slot;
  if (fresh) slot = std::make_unique<ValueType>();
  return *slot;
}

void Registry::CheckSameRole(const TypeInfo& info, ComponentRole role) {
  if (info.role != role) {
    throw std::logic_error("Component type " + info.name + " registered again with another role");
  }
}

// Runs before Register touches the type's slot, so a refused name leaves the registry unchanged.
// The same type under the same name has already returned by then, so a taken name here belongs to
// another type.
void Registry::CheckNewComponent(const std::string& name, std::type_index type) const {
  if (name.empty()) throw std::logic_error("Component type " + DemangledName(type) + " needs a name");
  if (auto it = byName_.find(name); it != byName_.end()) {
    throw std::logic_error("Component name '" + name + "' is already taken by another type");
  }
  if (const TypeInfo* existing = Find(type)) {
    throw std::logic_error("Component type '" + existing->name + "' is already registered; it cannot also be '" +
                           name + "'");
  }
}

// Comes after Describe: if that throws, the type stays unregistered, and a second attempt starts
// from cleared fields.
void Registry::FinishComponent(TypeInfo& info, std::string name) {
  info.name = std::move(name);
  info.registered = true;
  byName_[info.name] = &info;
  components_.push_back(&info);
}

// Registering again under the same name replaces the member list. All checks come before the first
// change, so a throw keeps the old one.
void Registry::FinishEnum(EnumInfo& info, std::string name,
                          std::vector<std::pair<std::string, std::int64_t>> members) {
  if (info.registered && info.name != name) {
    throw std::logic_error("Enumeration '" + info.name + "' is already registered; it cannot also be '" + name + "'");
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (members[i].first == members[j].first) {
        throw std::logic_error("Enumeration '" + name + "' lists member '" + members[i].first + "' twice");
      }
    }
  }
  info.name = std::move(name);
  info.members = std::move(members);
  info.registered = true;
}

void Registry::CheckFieldName(const TypeInfo& info, const std::string& name) {
  if (name.empty()) throw std::logic_error("A field of '" + DemangledName(info.type) + "' has no name");
  // Only components reserve these two names; a record may use them as fields.
  if (info.isComponent && (name == "type" || name == "enabled")) {
    throw std::logic_error("Field name '" + name + "' of '" + DemangledName(info.type) +
                           "' is reserved by the component form of content files");
  }
  // Inherit describes the base into the same TypeInfo, so a clash between a base field and a
  // derived one is caught here too.
  if (info.FindField(name) != nullptr) {
    throw std::logic_error("Field '" + name + "' of '" + DemangledName(info.type) + "' is registered twice");
  }
}

// Judges the range against the field added last, before SetRange stores it.
void Registry::CheckRange(const TypeInfo& info, const NumberRange& range) {
  const std::string owner = DemangledName(info.type);
  if (info.fields.empty()) throw std::logic_error("A range of '" + owner + "' follows no field");
  const FieldInfo& field = info.fields.back();
  if (field.range) throw std::logic_error("Field '" + field.name + "' of '" + owner + "' has two ranges");
  if (!HoldsNumbers(*field.type)) {
    throw std::logic_error("Field '" + field.name + "' of '" + owner + "' holds no numbers to bound");
  }
  // Range(5, 5) is allowed and accepts just 5; Positive(0) is refused, as nothing is above 0 and
  // at most 0.
  if (!std::isfinite(range.min) || !std::isfinite(range.max) || range.max < range.min ||
      (range.aboveMin && range.max == range.min)) {
    throw std::logic_error("Field '" + field.name + "' of '" + owner + "' has an empty range");
  }
}

// The first factory under a name stays; a later one is dropped without an error, unlike a
// component name taken twice.
void Registry::AddInstaller(std::string name, std::function<std::unique_ptr<Installer>()> factory) {
  for (const auto& [n, f] : installers_) {
    if (n == name) return;
  }
  installers_.emplace_back(std::move(name), std::move(factory));
}

bool Registry::HasInstaller(std::string_view name) const {
  for (const auto& [n, f] : installers_) {
    if (n == name) return true;
  }
  return false;
}

// Every call runs the factory, so the caller owns a new installer each time.
std::unique_ptr<Installer> Registry::CreateInstaller(std::string_view name) const {
  for (const auto& [n, f] : installers_) {
    if (n == name) return f();
  }
  return nullptr;
}

// Only FinishComponent fills byName_, so a record is not found here even under its own name.
const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

// Records share types_ and are marked registered as well, so both flags are needed. A component
// still being described is not found yet.
const TypeInfo* Registry::Find(std::type_index type) const {
  auto it = types_.find(type);
  return it != types_.end() && it->second->isComponent && it->second->registered ? it->second.get() : nullptr;
}

// typeid gives the object's dynamic type and the match is exact: an unregistered class derived
// from a registered one yields null.
const TypeInfo* Registry::Find(const Component& component) const { return Find(std::type_index(typeid(component))); }

std::string Registry::NameOf(const Component& component) const {
  const TypeInfo* info = Find(component);
  return info != nullptr ? info->name : DemangledName(typeid(component));
}

const EnumInfo* Registry::FindEnum(std::string_view name) const {
  for (const auto& [type, info] : enums_) {
    // Skips slots that a field created but Enum has not named yet.
    if (info->registered && info->name == name) return info.get();
  }
  return nullptr;
}

}  // namespace engine
