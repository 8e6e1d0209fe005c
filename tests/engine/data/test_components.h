/*
 * Supplies the sample types that the data tests load from JSON and copy. Each type lists its
 * serialised members in a static Describe, which gives the registry a name and a member pointer
 * for each; RegisterTestComponents then ties the types to the names used in files and must run
 * before anything is loaded. Defaults are chosen to differ from most fixture values, so a test can
 * tell a loaded field from an untouched one. Members left out of Describe act as runtime state.
 */
#pragma once
// Components and records that use every field kind the registry knows, for
// the data and injection tests and the data benchmark.

#include "engine/data/registry.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

#include <array>
#include <string>
#include <vector>

namespace testdata {

// The gap before 5 makes a member's value differ from its position, so mixing up the two shows.
enum class Mood { Calm = 0, Scared = 1, Angry = 5 };

// Not a component itself, so a reference to it has to be matched through the component that
// implements it.
class IHit {
 public:
  virtual ~IHit() = default;
  virtual int Hits() const = 0;
};

struct Pair {
  Mood Type = Mood::Calm;
  engine::Ref<engine::GameObject> Sprite;
  static void Describe(engine::TypeBuilder<Pair>& t) { t.Field("Type", &Pair::Type).Field("Sprite", &Pair::Sprite); }
};

class Target final : public engine::Component, public IHit {
 public:
  static void Describe(engine::TypeBuilder<Target>& t) { t.Field("_hits", &Target::_hits); }
  int Hits() const override { return _hits; }
  int _hits = 1;
};

// Never registered under a name of its own; its field reaches files through the derived type.
class Base : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<Base>& t) { t.Field("_baseSpeed", &Base::_baseSpeed); }
  float _baseSpeed = 2.5f;
};

// Every field kind, with defaults a template may leave alone.
class Everything final : public Base {
 public:
  static void Describe(engine::TypeBuilder<Everything>& t) {
    // Brings in _baseSpeed. A member missing from this chain is refused as unknown in a file and
    // is not carried over by a copy.
    t.Inherit<Base>()
        .Field("_flag", &Everything::_flag)
        .Field("_count", &Everything::_count)
        .Field("_mask", &Everything::_mask)
        .Field("_ratio", &Everything::_ratio)
        .Field("_precise", &Everything::_precise)
        .Field("_label", &Everything::_label)
        .Field("_mood", &Everything::_mood)
        .Field("_offset", &Everything::_offset)
        .Field("_point", &Everything::_point)
        .Field("_cell", &Everything::_cell)
        .Field("_voxel", &Everything::_voxel)
        .Field("_tint", &Everything::_tint)
        .Field("_object", &Everything::_object)
        .Field("_transform", &Everything::_transform)
        .Field("_target", &Everything::_target)
        .Field("_hittable", &Everything::_hittable)
        .Field("_prefab", &Everything::_prefab)
        .Field("_numbers", &Everything::_numbers)
        .Field("_pair", &Everything::_pair)
        .Field("_pairs", &Everything::_pairs)
        .Field("_targets", &Everything::_targets)
        .Field("_corners", &Everything::_corners);
  }
  bool _flag = false;
  std::int32_t _count = 7;
  std::uint32_t _mask = 0;
  float _ratio = 0.5f;
  double _precise = 0;
  std::string _label = "none";
  Mood _mood = Mood::Calm;
  engine::Vec2 _offset{0, 0};
  engine::Vec3 _point{0, 0, 0};
  engine::Vec2i _cell{0, 0};
  engine::Vec3i _voxel{0, 0, 0};
  engine::Color _tint = engine::Color::White();
  engine::Ref<engine::GameObject> _object;
  engine::Ref<engine::Transform> _transform;
  engine::Ref<Target> _target;
  engine::Ref<IHit> _hittable;
  engine::Ref<Target> _prefab;
  std::vector<float> _numbers;
  Pair _pair;
  std::vector<Pair> _pairs;
  std::vector<engine::Ref<Target>> _targets;
  // The size is part of the type, so a file must give exactly two entries, unlike the vectors
  // above.
  std::array<engine::Vec2, 2> _corners{};

  int runtimeCounter = 0;  // not registered: runtime state
  // Unregistered as well, so each copy counts only its own OnCreate calls.
  int created = 0;
  void OnCreate() override { ++created; }
};

inline void RegisterTestComponents(engine::Registry& r) {
  // Error messages list the members in this order.
  r.Enum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Scared", Mood::Scared}, {"Angry", Mood::Angry}});
  r.Register<Target>("Target");
  r.Register<Everything>("Everything");
}

}  // namespace testdata
