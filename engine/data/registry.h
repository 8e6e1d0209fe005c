#pragma once
// The component registry: what every authored component type looks like to
// the loader, the copier (Instantiate) and the injection container.
//
// Usage, next to the class (private fields work: Describe is a member):
//
//   class Bullet final : public engine::Component {
//    public:
//     static void Describe(engine::TypeBuilder<Bullet>& t) {
//       t.Field("_speed", &Bullet::_speed)            // float
//        .Field("_kind", &Bullet::_kind)              // enum, registered below
//        .Field("_trail", &Bullet::_trail)            // engine::Ref<engine::GameObject>
//        .Field("_hits", &Bullet::_hits)              // std::vector<HitEntry> (a record)
//        .Construct(&Bullet::Construct);              // injected collaborators
//     }
//     void Construct(BulletPool& pool, IAudio& audio);  // references: required bindings
//    private:
//     float _speed = 12.0f;                           // the default a template may leave out
//     BulletKind _kind = BulletKind::Plain;
//     engine::Ref<engine::GameObject> _trail;
//     std::vector<HitEntry> _hits;
//   };
//   struct HitEntry {                                 // a plain record: same Describe shape
//     int Count = 0;
//     engine::Color Tint;
//     static void Describe(engine::TypeBuilder<HitEntry>& t) {
//       t.Field("Count", &HitEntry::Count).Field("Tint", &HitEntry::Tint);
//     }
//   };
//
//   // One function per module, called by the app and by tests (no static
//   // self-registration: the linker drops unreferenced objects of static libraries).
//   void Tarvix::RegisterShootingComponents(engine::Registry& r) {
//     r.Enum<BulletKind>("BulletKind", {{"Plain", BulletKind::Plain}, {"Heavy", BulletKind::Heavy}});
//     r.Register<Bullet>("Bullet");
//   }
//
// A derived component lists its base's fields with t.Inherit<Base>() (the base
// needs a Describe of its own; it need not be registered itself).
//
// Number ranges. A number field may name the values it accepts right after it:
//
//     t.Field("_force", &DynamiteInspector::_force).Range(5, 50)
//      .Field("size", &BoxCollider2D::size_).Positive(engine::kWorldBound)
//
// The range is part of the field's description (FieldInfo::range), so the
// loader, --check-content and an inspector read one rule. It applies to every
// number of the field: both axes of a vector, every element of a list. A
// field without one still refuses what no design can mean: a float or double
// must be finite and within +-kNumberLimit, an integer within its type.
//
// Field value types: bool, std::int32_t, std::uint32_t, float, double,
// std::string, registered enumerations (a member name or a number in JSON),
// engine::Vec2/Vec3/Vec2i/Vec3i, engine::Color, engine::Ref<GameObject>,
// engine::Ref<Transform>, engine::Ref<C> for a component class or an interface
// that components implement (also naming a component of another template
// file), std::vector<V> and std::array<V, N> of any of these, and records
// (classes with a static Describe). The JSON forms are in engine/data/loader.h.
//
// Ownership: the Registry owns every TypeInfo, ValueType and EnumInfo it hands
// out; they live as long as it and never move. Register everything before
// loading content; the registry is read-only afterwards. Main thread only.

#include "engine/core/math.h"
#include "engine/scene/component_role.h"
#include "engine/scene/ref.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Transform;
class Installer;  // engine/inject/installer.h
class Registry;
struct TypeInfo;

// A readable C++ type name ("Tarvix::Bullet") for error messages.
std::string DemangledName(const std::type_info& type);
std::string DemangledName(std::type_index type);

// Names and numbers of one enumeration. Members keep their registration order.
struct EnumInfo {
  std::string name;       // empty until registered
  bool registered = false;
  std::vector<std::pair<std::string, std::int64_t>> members;

  std::optional<std::int64_t> ValueOf(std::string_view memberName) const;
  const std::string* NameOf(std::int64_t value) const;  // null when no member has it
};

enum class ValueKind { Bool, Int32, UInt32, Float, Double, String, Vec2, Vec3, Vec2i, Vec3i, Color, Enum, Ref, List, Array, Record };

// What a Ref field points at: the object itself, its transform, or one of its components.
enum class RefTarget { GameObject, Transform, Component };

// One serialisable value type. Built by Registry::ValueTypeOf<V>(); the loader
// and the copier switch on `kind` and use the adapters of that kind.
struct ValueType {
  ValueKind kind = ValueKind::Bool;
  std::string name;  // for messages: "number", "list of 32-bit integer", "reference to Tarvix::Bullet"
  void (*assign)(void* to, const void* from) = nullptr;  // every kind: plain copy assignment

  // Enum
  EnumInfo* enumInfo = nullptr;
  std::int64_t (*getEnum)(const void* value) = nullptr;
  void (*setEnum)(void* value, std::int64_t number) = nullptr;

  // Ref
  RefTarget refTarget = RefTarget::Component;
  const Object* (*getRef)(const void* value) = nullptr;  // the live target, or null
  bool (*setRef)(void* value, Object* target) = nullptr;  // false (and unchanged) when target is no T
  void (*clearRef)(void* value) = nullptr;

  // List (std::vector) and Array (std::array)
  const ValueType* element = nullptr;
  std::size_t fixedSize = 0;                                // Array
  std::size_t (*size)(const void* value) = nullptr;
  void (*resize)(void* value, std::size_t count) = nullptr;  // List only
  void* (*at)(void* value, std::size_t index) = nullptr;

  // Record
  TypeInfo* record = nullptr;
};

// The numbers a field accepts: from `min` to `max`, both included, except that
// `aboveMin` refuses `min` itself (a size, a mass: above 0).
struct NumberRange {
  double min = -kNumberLimit;
  double max = kNumberLimit;
  bool aboveMin = false;

  bool Contains(double value) const {  // false for NaN
    return (aboveMin ? value > min : value >= min) && value <= max;
  }
  // "from 5 to 50", "above 0 and at most 10000".
  std::string Text() const;
};

// One serialised field of a component or a record.
struct FieldInfo {
  std::string name;  // exactly as content files spell it: "_bulletsLeft"
  const ValueType* type = nullptr;

  // The field's address inside an owner (a Component* for components, the
  // record itself for records), passed as void*.
  std::function<void*(void* owner)> address;
  // The numbers this field accepts, when it declares them (see Range above).
  std::optional<NumberRange> range;
};

// The collaborators a component's Construct asks for, resolved by the container.
class Injector {
 public:
  virtual ~Injector() = default;
  // The bound object of `type`, never null: a missing binding throws an
  // error that names `who` and the type it asked for.
  virtual void* Resolve(std::type_index type, const std::type_info& asked, const Component& who) = 0;
};

struct ConstructInfo {
  std::vector<std::type_index> params;  // in parameter order
  std::vector<std::string> paramNames;  // readable names of the same
  std::function<void(Component&, Injector&)> call;
  explicit operator bool() const { return static_cast<bool>(call); }
};

// A registered component type or record.
struct TypeInfo {
  std::string name;  // the name content files use; empty for an unregistered record
  std::type_index type;
  bool isComponent = false;
  bool registered = false;
  std::vector<FieldInfo> fields;
  std::function<std::unique_ptr<Component>()> create;  // components: a default-constructed one, with `role`
  ComponentRole role = ComponentRole::Scripted;
  ConstructInfo construct;

  explicit TypeInfo(std::type_index t) : type(t) {}
  const FieldInfo* FindField(std::string_view fieldName) const;
};

// Describes one type's fields (and, for components, its Construct). Handed to T::Describe.
template <class T>
class TypeBuilder {
  // Components are reached through their Component base, records directly.
  using Root = std::conditional_t<std::is_base_of_v<Component, T>, Component, T>;

 public:
  TypeBuilder(Registry& registry, TypeInfo& info) : registry_(&registry), info_(&info) {}

  // A field declared in T or in one of its bases. Names must be unique per
  // type; "type" and "enabled" are reserved by the component JSON form.
  template <class M, class C>
  TypeBuilder& Field(std::string name, M C::*member);

  // The numbers the field declared just before accepts, `min` to `max` both
  // included; Positive(max) accepts above 0 up to `max`. A field that holds
  // no numbers, an empty range or a second range throws std::logic_error.
  TypeBuilder& Range(double min, double max) { return SetRange({min, max, false}); }
  TypeBuilder& Positive(double max) { return SetRange({0, max, true}); }

  // Adds Base's fields (from Base::Describe) and, unless T has its own, its Construct.
  template <class Base>
  TypeBuilder& Inherit();

  // The injected Construct: each parameter is `S&` or `S*`, resolved by type.
  template <class C, class... Args>
  TypeBuilder& Construct(void (C::*method)(Args...));

 private:
  template <class S>
  static S Argument(void* resolved) {
    if constexpr (std::is_pointer_v<S>) {
      return static_cast<S>(resolved);
    } else {
      return *static_cast<std::remove_reference_t<S>*>(resolved);
    }
  }
  template <class S>
  using Resolved = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<S>>>;

  TypeBuilder& SetRange(NumberRange range);

  Registry* registry_;
  TypeInfo* info_;
};

namespace detail {
template <class V>
struct IsVector : std::false_type {};
template <class V, class A>
struct IsVector<std::vector<V, A>> : std::true_type {};
template <class V>
struct IsArray : std::false_type {};
template <class V, std::size_t N>
struct IsArray<std::array<V, N>> : std::true_type {};
template <class V>
struct IsRef : std::false_type {};
template <class V>
struct IsRef<Ref<V>> : std::true_type {};
template <class V>
concept Describable = requires(TypeBuilder<V>& b) { V::Describe(b); };
}  // namespace detail

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Registers component type T (default-constructible) under `name`, with
  // T::Describe when it has one, and the role every component the registry
  // makes of it takes (the engine's colliders, bodies and renderers are
  // scenery; game behaviour is scripted). Registering the same type under the
  // same name again does nothing; another type under a taken name, or one type
  // under two names or two roles, throws std::logic_error.
  template <class T>
  const TypeInfo& Register(std::string name, ComponentRole role = ComponentRole::Scripted);

  // Names the members of enumeration E. Numbers not listed still load.
  template <class E>
  void Enum(std::string name, std::initializer_list<std::pair<const char*, E>> members);

  // A plain installer (not a component) that scene files can list by name.
  template <class I>
  void RegisterInstaller(std::string name) {
    AddInstaller(std::move(name), [] { return std::unique_ptr<Installer>(new I()); });
  }
  bool HasInstaller(std::string_view name) const;
  std::unique_ptr<Installer> CreateInstaller(std::string_view name) const;  // null when unknown

  const TypeInfo* Find(std::string_view name) const;   // registered components only
  const TypeInfo* Find(std::type_index type) const;    // registered components only
  const TypeInfo* Find(const Component& component) const;
  // The registered name, or the demangled C++ name of an unregistered type.
  std::string NameOf(const Component& component) const;
  const EnumInfo* FindEnum(std::string_view name) const;
  // Every registered component type, in registration order.
  const std::vector<const TypeInfo*>& Components() const { return components_; }

  template <class V>
  const ValueType& ValueTypeOf();

 private:
  template <class T>
  friend class TypeBuilder;

  TypeInfo& TypeSlot(std::type_index type);
  EnumInfo& EnumSlot(std::type_index type);
  void CheckNewComponent(const std::string& name, std::type_index type) const;
  static void CheckSameRole(const TypeInfo& info, ComponentRole role);
  void FinishComponent(TypeInfo& info, std::string name);
  void FinishEnum(EnumInfo& info, std::string name, std::vector<std::pair<std::string, std::int64_t>> members);
  void AddInstaller(std::string name, std::function<std::unique_ptr<Installer>()> factory);
  static void CheckFieldName(const TypeInfo& info, const std::string& name);
  static void CheckRange(const TypeInfo& info, const NumberRange& range);
  ValueType& NewValueType(std::type_index type, bool& fresh);

  std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
  std::unordered_map<std::type_index, std::unique_ptr<ValueType>> values_;
  std::unordered_map<std::string, const TypeInfo*> byName_;
  std::vector<const TypeInfo*> components_;
  std::vector<std::pair<std::string, std::function<std::unique_ptr<Installer>()>>> installers_;
};

// ---------------------------------------------------------------------------
// Implementation of the templates above.

template <class T>
template <class M, class C>
TypeBuilder<T>& TypeBuilder<T>::Field(std::string name, M C::*member) {
  static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "the field must belong to T or a base of T");
  Registry::CheckFieldName(*info_, name);
  const ValueType& type = registry_->ValueTypeOf<M>();
  M T::*own = member;
  info_->fields.push_back({std::move(name), &type, [own](void* owner) -> void* {
                             T* self = static_cast<T*>(static_cast<Root*>(owner));
                             return &(self->*own);
                           },
                           std::nullopt});
  return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::SetRange(NumberRange range) {
  Registry::CheckRange(*info_, range);
  info_->fields.back().range = range;
  return *this;
}

template <class T>
template <class Base>
TypeBuilder<T>& TypeBuilder<T>::Inherit() {
  static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<Base, T>,
                "Inherit is for a component's component base");
  static_assert(detail::Describable<Base>, "the base needs a static Describe(engine::TypeBuilder<Base>&)");
  const bool hadConstruct = static_cast<bool>(info_->construct);
  ConstructInfo own = info_->construct;
  TypeBuilder<Base> base(*registry_, *info_);
  Base::Describe(base);
  if (hadConstruct) info_->construct = std::move(own);
  return *this;
}

template <class T>
template <class C, class... Args>
TypeBuilder<T>& TypeBuilder<T>::Construct(void (C::*method)(Args...)) {
  static_assert(std::is_base_of_v<Component, T>, "only components have an injected Construct");
  static_assert(((std::is_lvalue_reference_v<Args> || std::is_pointer_v<Args>) && ...),
                "Construct parameters are references or pointers to bound types");
  ConstructInfo c;
  c.params = {std::type_index(typeid(Resolved<Args>))...};
  c.paramNames = {DemangledName(typeid(Resolved<Args>))...};
  c.call = [method](Component& component, Injector& injector) {
    // Resolved left to right, so the first missing binding is the one reported.
    [[maybe_unused]] void* resolved[sizeof...(Args) + 1] = {
        injector.Resolve(std::type_index(typeid(Resolved<Args>)), typeid(Resolved<Args>), component)..., nullptr};
    T& self = static_cast<T&>(component);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (self.*method)(Argument<Args>(resolved[I])...);
    }(std::index_sequence_for<Args...>{});
  };
  info_->construct = std::move(c);
  return *this;
}

template <class T>
const TypeInfo& Registry::Register(std::string name, ComponentRole role) {
  static_assert(std::is_base_of_v<Component, T>, "Register is for components; records need only a Describe");
  static_assert(std::is_default_constructible_v<T>, "components are made by their default constructor");
  const std::type_index type(typeid(T));
  if (const TypeInfo* existing = Find(type); existing != nullptr && existing->name == name) {
    CheckSameRole(*existing, role);
    return *existing;
  }
  CheckNewComponent(name, type);
  TypeInfo& info = TypeSlot(type);
  info.isComponent = true;
  info.role = role;
  info.fields.clear();
  info.create = [role] {
    auto component = std::make_unique<T>();
    component->SetRole(role);
    return std::unique_ptr<Component>(std::move(component));
  };
  if constexpr (detail::Describable<T>) {
    TypeBuilder<T> builder(*this, info);
    T::Describe(builder);
  }
  FinishComponent(info, std::move(name));
  return info;
}

template <class E>
void Registry::Enum(std::string name, std::initializer_list<std::pair<const char*, E>> members) {
  static_assert(std::is_enum_v<E>);
  std::vector<std::pair<std::string, std::int64_t>> list;
  for (const auto& [member, value] : members) list.emplace_back(member, static_cast<std::int64_t>(value));
  FinishEnum(EnumSlot(std::type_index(typeid(E))), std::move(name), std::move(list));
}

template <class V>
const ValueType& Registry::ValueTypeOf() {
  bool fresh = false;
  ValueType& v = NewValueType(std::type_index(typeid(V)), fresh);
  if (!fresh) return v;
  v.assign = [](void* to, const void* from) { *static_cast<V*>(to) = *static_cast<const V*>(from); };
  if constexpr (std::is_same_v<V, bool>) {
    v.kind = ValueKind::Bool, v.name = "boolean";
  } else if constexpr (std::is_same_v<V, std::int32_t>) {
    v.kind = ValueKind::Int32, v.name = "32-bit integer";
  } else if constexpr (std::is_same_v<V, std::uint32_t>) {
    v.kind = ValueKind::UInt32, v.name = "unsigned 32-bit integer";
  } else if constexpr (std::is_same_v<V, float>) {
    v.kind = ValueKind::Float, v.name = "number";
  } else if constexpr (std::is_same_v<V, double>) {
    v.kind = ValueKind::Double, v.name = "number";
  } else if constexpr (std::is_same_v<V, std::string>) {
    v.kind = ValueKind::String, v.name = "string";
  } else if constexpr (std::is_same_v<V, Vec2>) {
    v.kind = ValueKind::Vec2, v.name = "2-vector [x, y]";
  } else if constexpr (std::is_same_v<V, Vec3>) {
    v.kind = ValueKind::Vec3, v.name = "3-vector [x, y, z]";
  } else if constexpr (std::is_same_v<V, Vec2i>) {
    v.kind = ValueKind::Vec2i, v.name = "integer 2-vector [x, y]";
  } else if constexpr (std::is_same_v<V, Vec3i>) {
    v.kind = ValueKind::Vec3i, v.name = "integer 3-vector [x, y, z]";
  } else if constexpr (std::is_same_v<V, Color>) {
    v.kind = ValueKind::Color, v.name = "colour [r, g, b, a]";
  } else if constexpr (std::is_enum_v<V>) {
    static_assert(sizeof(V) <= sizeof(std::int64_t));
    v.kind = ValueKind::Enum;
    v.enumInfo = &EnumSlot(std::type_index(typeid(V)));
    v.name = "enumeration";
    v.getEnum = [](const void* p) { return static_cast<std::int64_t>(*static_cast<const V*>(p)); };
    v.setEnum = [](void* p, std::int64_t n) { *static_cast<V*>(p) = static_cast<V>(n); };
  } else if constexpr (detail::IsRef<V>::value) {
    using Target = std::remove_cv_t<std::remove_reference_t<decltype(*std::declval<V>().Get())>>;
    v.kind = ValueKind::Ref;
    if constexpr (std::is_same_v<Target, GameObject>) {
      v.refTarget = RefTarget::GameObject, v.name = "reference to an object";
    } else if constexpr (std::is_same_v<Target, Transform>) {
      v.refTarget = RefTarget::Transform, v.name = "reference to a transform";
    } else {
      v.refTarget = RefTarget::Component, v.name = "reference to " + DemangledName(typeid(Target));
    }
    v.getRef = [](const void* p) -> const Object* {
      const Target* t = static_cast<const V*>(p)->Get();
      if constexpr (std::is_base_of_v<Object, Target>) {
        return t;
      } else {
        return dynamic_cast<const Object*>(t);
      }
    };
    v.setRef = [](void* p, Object* target) {
      Target* t = dynamic_cast<Target*>(target);
      if (t == nullptr && target != nullptr) return false;
      *static_cast<V*>(p) = V(t);
      return true;
    };
    v.clearRef = [](void* p) { static_cast<V*>(p)->Reset(); };
  } else if constexpr (detail::IsVector<V>::value) {
    using E = typename V::value_type;
    v.kind = ValueKind::List;
    v.element = &ValueTypeOf<E>();
    v.name = "list of " + v.element->name;
    v.size = [](const void* p) { return static_cast<const V*>(p)->size(); };
    v.resize = [](void* p, std::size_t n) { static_cast<V*>(p)->resize(n); };
    v.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<V*>(p))[i]; };
  } else if constexpr (detail::IsArray<V>::value) {
    using E = typename V::value_type;
    v.kind = ValueKind::Array;
    v.element = &ValueTypeOf<E>();
    v.fixedSize = std::tuple_size_v<V>;
    v.name = "list of " + std::to_string(v.fixedSize) + " x " + v.element->name;
    v.size = [](const void*) { return std::tuple_size_v<V>; };
    v.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<V*>(p))[i]; };
  } else if constexpr (detail::Describable<V>) {
    static_assert(!std::is_base_of_v<Component, V>, "a component is referenced with engine::Ref<T>");
    static_assert(std::is_default_constructible_v<V> && std::is_copy_assignable_v<V>);
    v.kind = ValueKind::Record;
    v.name = "record " + DemangledName(typeid(V));
    TypeInfo& info = TypeSlot(std::type_index(typeid(V)));
    v.record = &info;
    if (!info.registered) {
      info.registered = true;
      info.name = DemangledName(typeid(V));
      TypeBuilder<V> builder(*this, info);
      V::Describe(builder);
    }
  } else {
    static_assert(sizeof(V) == 0,
                  "unsupported field type: use bool, int32, uint32, float, double, std::string, an enum, "
                  "Vec2/Vec3/Vec2i/Vec3i, Color, Ref<T>, std::vector, std::array or a record with Describe");
  }
  return v;
}

}  // namespace engine
