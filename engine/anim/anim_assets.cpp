/*
 * Turns JSON text into immutable animator controllers and skeletons, and keeps those loaded by
 * name in a process-wide cache. A load takes the cache mutex and looks the name up; on a miss it
 * reads the file, parses it into a JSON tree and walks that tree through Node, which checks types
 * as values are read and knows each value's path for error texts. The parsers build lists in the
 * order their references need, so names turn into list indexes as they are met. The first bad
 * value throws AnimAssetError, and the half-built object is dropped before it can reach the cache.
 */
#include "engine/anim/anim_assets.h"
#include "engine/data/loader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {
namespace {

using Json = nlohmann::json;

// A JSON value with the path that reached it, for error messages.
class Node {
 public:
  // Keeps a pointer to the value and a view of the source name and owns neither, so the Json tree
  // and the source text must outlive the node. Both parsers hold the tree in a local for their
  // whole run; a Node must not be stored in what they return.
  Node(const Json& j, std::string path, std::string_view source) : j_(&j), path_(std::move(path)), source_(source) {}

  [[noreturn]] void Fail(std::string_view expected) const {
    // Shows the offending value itself, cut to 57 characters plus three dots, which keeps a large
    // misplaced array from flooding the message.
    std::string got = j_->dump();
    if (got.size() > 60) got = got.substr(0, 57) + "...";
    throw AnimAssetError(std::string(source_) + ": " + (path_.empty() ? "/" : path_) + ": expected " +
                         std::string(expected) + ", got " + got);
  }
  const Json& J() const { return *j_; }
  const std::string& Path() const { return path_; }

  // Answers false, without failing, when the value is not an object; the type error then comes
  // from At. A key whose value is null counts as present, so the getters with a fallback reject
  // null instead of using the fallback.
  bool Has(std::string_view key) const { return j_->is_object() && j_->contains(key); }
  Node At(std::string_view key) const {
    if (!j_->is_object()) Fail("an object");
    auto it = j_->find(key);
    // Worded apart from Fail: the path names the object that lacks the field, because the field
    // has no value of its own to show.
    if (it == j_->end()) {
      throw AnimAssetError(std::string(source_) + ": " + (path_.empty() ? "/" : path_) + ": missing field '" +
                           std::string(key) + "'");
    }
    return Node(*it, path_ + "/" + std::string(key), source_);
  }
  // Does no range check, and indexing a const Json array past its end is undefined, so callers
  // first compare with Size or an exact count.
  Node At(std::size_t index) const { return Node((*j_)[index], path_ + "/" + std::to_string(index), source_); }
  // Doubles as the type check for lists: a loop that runs to Size() throws on a non-array before
  // it touches an element.
  std::size_t Size() const {
    if (!j_->is_array()) Fail("an array");
    return j_->size();
  }
  // Json keeps object members in a std::map, so the names come back sorted and not in file order:
  // "translate" written before "rotate" is still returned after it. Behaviour fields and timelines
  // are built in that order.
  std::vector<std::string> Keys() const {
    if (!j_->is_object()) Fail("an object");
    std::vector<std::string> keys;
    for (auto it = j_->begin(); it != j_->end(); ++it) keys.push_back(it.key());
    return keys;
  }

  std::string String() const {
    if (!j_->is_string()) Fail("a string");
    return j_->get<std::string>();
  }
  float Number() const {
    if (!j_->is_number()) Fail("a number");
    return j_->get<float>();
  }
  bool Bool() const {
    if (!j_->is_boolean()) Fail("true or false");
    return j_->get<bool>();
  }
  std::string String(std::string_view key, std::string fallback) const {
    return Has(key) ? At(key).String() : std::move(fallback);
  }
  float Number(std::string_view key, float fallback) const { return Has(key) ? At(key).Number() : fallback; }
  float Positive(std::string_view key, float fallback) const {
    const float v = Number(key, fallback);
    // The failure goes through At(key), so if the key is absent and the fallback itself is not
    // above 0, the error is a missing field.
    if (!(v > 0)) At(key).Fail("a number above 0");
    return v;
  }
  bool Bool(std::string_view key, bool fallback) const { return Has(key) ? At(key).Bool() : fallback; }
  Color ColorValue() const {
    if (!j_->is_array() || (j_->size() != 3 && j_->size() != 4)) Fail("a colour [r, g, b] or [r, g, b, a] in 0..1");
    Color c;
    c.r = At(std::size_t{0}).Number();
    c.g = At(1).Number();
    c.b = At(2).Number();
    // Three numbers mean an opaque colour: [1, 0, 0] gets alpha 1.
    c.a = j_->size() == 4 ? At(3).Number() : 1.0f;
    return c;
  }
  Color ColorValue(std::string_view key, Color fallback) const { return Has(key) ? At(key).ColorValue() : fallback; }
  // [n0, n1, ...] with exactly `count` numbers.
  std::vector<float> Numbers(std::size_t count, std::string_view expected) const {
    // The count is checked before any element is read, so callers can index the result up to count
    // - 1 without looking at its size.
    if (!j_->is_array() || j_->size() != count) Fail(expected);
    std::vector<float> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(At(i).Number());
    return out;
  }

 private:
  const Json* j_;
  std::string path_;
  std::string_view source_;
};

// Turns the library's exceptions into AnimAssetError, so bad syntax and bad content reach the
// caller as one type.
Json ParseJson(std::string_view text, std::string_view source) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number like 1e999
    throw AnimAssetError(std::string(source) + ": not valid JSON: " + e.what());
  }
}

// Linear search by exact name. The first match wins and -1 means none, which callers test before
// using the result as an index.
template <class T>
int IndexOf(const std::vector<T>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return static_cast<int>(i);
  return -1;
}

// Sorted, distinct key times, or the node fails.
void CheckTimes(const Node& keys, const std::vector<float>& times) {
  // times[i] was read from element i of keys, so the failing index also points at the key in the
  // file. Only a step backwards is refused: 0, 0.5, 0.5 passes, while 0, 0.5, 0.4 fails at index
  // 2.
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (times[i] < 0) keys.At(i).Fail("a key time of 0 or more");
    if (i > 0 && times[i] < times[i - 1]) keys.At(i).Fail("key times in ascending order");
  }
}

// ---------------------------------------------------------------- controller

AnimatedProperty ParseProperty(const Node& n) {
  static const std::map<std::string, AnimatedProperty, std::less<>> kNames = {
      {"position.x", AnimatedProperty::PositionX}, {"position.y", AnimatedProperty::PositionY},
      {"position.z", AnimatedProperty::PositionZ}, {"rotation", AnimatedProperty::Rotation},
      {"scale.x", AnimatedProperty::ScaleX},       {"scale.y", AnimatedProperty::ScaleY},
      {"color.r", AnimatedProperty::ColorR},       {"color.g", AnimatedProperty::ColorG},
      {"color.b", AnimatedProperty::ColorB},       {"color.a", AnimatedProperty::ColorA},
      {"visible", AnimatedProperty::Visible},      {"active", AnimatedProperty::Active}};
  const std::string s = n.String();
  auto it = kNames.find(s);
  if (it == kNames.end()) {
    n.Fail("one of position.x, position.y, position.z, rotation, scale.x, scale.y, color.r, color.g, color.b, "
           "color.a, visible, active");
  }
  return it->second;
}

// Name and length are mandatory, and each curve needs a property and at least one key. Key times
// are stored twice, in the curve and in a plain list, because CheckTimes works on times alone.
AnimationClip ParseClip(const Node& n) {
  AnimationClip clip;
  clip.name = n.At("name").String();
  // With no length in the file this returns the fallback 1 and the next line throws, so 1 never
  // ends up as the length of a finished clip.
  clip.length = n.Positive("length", 1);
  if (!n.Has("length")) n.At("length");  // required: throws "missing field"
  clip.loop = n.Bool("loop", false);
  if (n.Has("curves")) {
    const Node curves = n.At("curves");
    for (std::size_t i = 0; i < curves.Size(); ++i) {
      const Node c = curves.At(i);
      AnimationCurve curve;
      curve.path = c.String("path", "");
      // Searches the text and not path components, so "arm..left" is refused as well as "../arm".
      // The default empty path has no dots, so At("path") is reached only when the field exists.
      if (curve.path.find("..") != std::string::npos) c.At("path").Fail("a path of child names");
      curve.property = ParseProperty(c.At("property"));
      curve.stepped = c.Bool("stepped", false);
      const Node keys = c.At("keys");
      if (keys.Size() == 0) keys.Fail("at least one key [time, value]");
      std::vector<float> times;
      for (std::size_t k = 0; k < keys.Size(); ++k) {
        const auto tv = keys.At(k).Numbers(2, "a key [time, value]");
        curve.keys.push_back({tv[0], tv[1]});
        times.push_back(tv[0]);
      }
      CheckTimes(keys, times);
      clip.curves.push_back(std::move(curve));
    }
  }
  return clip;
}

// Each member except "type" becomes a field, whatever its name, so a misspelt field is stored here
// and not reported. Null, arrays and nested objects fail. Integers are stored as double: 3 becomes
// 3.0.
BehaviourDef ParseBehaviourDef(const Node& n) {
  BehaviourDef def;
  def.type = n.At("type").String();
  for (const std::string& key : n.Keys()) {
    if (key == "type") continue;
    const Node v = n.At(key);
    if (v.J().is_boolean()) def.fields.emplace(key, v.Bool());
    else if (v.J().is_number()) def.fields.emplace(key, static_cast<double>(v.J().get<double>()));
    else if (v.J().is_string()) def.fields.emplace(key, v.String());
    else v.Fail("a boolean, a number or a string");
  }
  return def;
}

// Accepts only modes that suit the parameter type: if for a trigger, if and ifnot for a bool,
// greater and less for a float, and those two plus equals and notequal for an int. A wrong pairing
// therefore fails at load and not while the controller runs.
ConditionMode ParseMode(const Node& n, ParameterType type) {
  static const std::map<std::string, ConditionMode, std::less<>> kModes = {
      {"if", ConditionMode::If},         {"ifnot", ConditionMode::IfNot},   {"greater", ConditionMode::Greater},
      {"less", ConditionMode::Less},     {"equals", ConditionMode::Equals}, {"notequal", ConditionMode::NotEqual}};
  auto it = kModes.find(n.String());
  if (it == kModes.end()) n.Fail("one of if, ifnot, greater, less, equals, notequal");
  const bool flag = type == ParameterType::Trigger || type == ParameterType::Bool;
  const bool flagMode = it->second == ConditionMode::If || it->second == ConditionMode::IfNot;
  // Both flags must agree. A bool with "greater" gives true against false and fails; an int with
  // "greater" gives false twice and goes on to the narrower checks below.
  if (flag != flagMode) {
    n.Fail(flag ? "if or ifnot for a trigger or bool parameter"
                : "greater, less, equals or notequal for a number parameter");
  }
  if (type == ParameterType::Trigger && it->second == ConditionMode::IfNot) n.Fail("if for a trigger parameter");
  if (type == ParameterType::Float && (it->second == ConditionMode::Equals || it->second == ConditionMode::NotEqual))
    n.Fail("greater or less for a float parameter");
  return it->second;
}

}  // namespace

// Parameters and clips come before layers because conditions look up parameters by name and states
// look up clips, each storing the index found. Those indexes hold only while both lists keep their
// order, so nothing may be inserted or sorted after this point.
std::shared_ptr<const AnimatorController> ParseAnimatorController(std::string_view text, std::string_view source) {
  const Json json = ParseJson(text, source);
  const Node root(json, "", source);
  if (!json.is_object()) root.Fail("an object");
  auto c = std::make_shared<AnimatorController>();
  c->name = root.String("name", std::string(source));

  if (root.Has("parameters")) {
    const Node params = root.At("parameters");
    for (std::size_t i = 0; i < params.Size(); ++i) {
      const Node p = params.At(i);
      AnimatorParameter param;
      param.name = p.At("name").String();
      param.hash = StringToHash(param.name);
      const Node type = p.At("type");
      const std::string t = type.String();
      if (t == "trigger") param.type = ParameterType::Trigger;
      else if (t == "bool") param.type = ParameterType::Bool;
      else if (t == "float") param.type = ParameterType::Float;
      else if (t == "int") param.type = ParameterType::Int;
      else type.Fail("one of trigger, bool, float, int");
      // The default must match the declared type: a bool given 1 fails, and a trigger takes no
      // default at all. An int loses its fraction, so 2.7 becomes 2.
      if (p.Has("default")) {
        const Node d = p.At("default");
        if (param.type == ParameterType::Bool) param.defaultBool = d.Bool();
        else if (param.type == ParameterType::Float) param.defaultFloat = d.Number();
        else if (param.type == ParameterType::Int) param.defaultInt = static_cast<int>(d.Number());
        else d.Fail("no default for a trigger");
      }
      // Compares hashes, so two different names that hash alike are refused too; a lookup by hash
      // could not tell them apart.
      if (c->FindParameter(param.hash) >= 0) p.At("name").Fail("a parameter name not used before");
      c->parameters.push_back(std::move(param));
    }
  }

  if (root.Has("clips")) {
    const Node clips = root.At("clips");
    for (std::size_t i = 0; i < clips.Size(); ++i) {
      AnimationClip clip = ParseClip(clips.At(i));
      if (IndexOf(c->clips, clip.name) >= 0) clips.At(i).At("name").Fail("a clip name not used before");
      c->clips.push_back(std::move(clip));
    }
  }

  const Node layers = root.At("layers");
  if (layers.Size() == 0) layers.Fail("at least one layer");
  for (std::size_t l = 0; l < layers.Size(); ++l) {
    const Node ln = layers.At(l);
    AnimatorLayer layer;
    layer.name = ln.String("name", "Layer " + std::to_string(l));
    layer.weight = ln.Number("weight", 1);
    const Node states = ln.At("states");
    if (states.Size() == 0) states.Fail("at least one state");
    for (std::size_t s = 0; s < states.Size(); ++s) {
      const Node sn = states.At(s);
      AnimatorState state;
      state.name = sn.At("name").String();
      state.hash = StringToHash(state.name);
      // Also compared by hash, but only within this layer: two layers may each have a state named
      // "Idle".
      for (const auto& other : layer.states)
        if (other.hash == state.hash) sn.At("name").Fail("a state name not used before in this layer");
      if (sn.Has("clip") && sn.Has("skeletonAnimation")) sn.Fail("a state with a clip or a skeleton animation, not both");
      if (sn.Has("clip")) {
        const Node cn = sn.At("clip");
        state.clip = IndexOf(c->clips, cn.String());
        if (state.clip < 0) cn.Fail("the name of a clip of this controller");
        // The clip supplies length and loop first, and the state's own fields override them below.
        // A looping clip of length 2 used by a state with "length": 0.5 gives a state of length
        // 0.5 that still loops.
        state.length = c->clips[static_cast<std::size_t>(state.clip)].length;
        state.loop = c->clips[static_cast<std::size_t>(state.clip)].loop;
      }
      state.skeletonAnimation = sn.String("skeletonAnimation", "");
      state.length = sn.Positive("length", state.length);
      state.loop = sn.Bool("loop", state.loop);
      state.speed = sn.Number("speed", 1);
      if (sn.Has("behaviours")) {
        const Node bs = sn.At("behaviours");
        for (std::size_t b = 0; b < bs.Size(); ++b) state.behaviours.push_back(ParseBehaviourDef(bs.At(b)));
      }
      layer.states.push_back(std::move(state));
    }
    // Created once the layer's state list is complete, so a transition may name any state of the
    // layer whatever their order. It captures layer by reference and must not be called after the
    // layer is moved into the controller. Where "Any" is allowed, that word wins over a state of
    // the same name.
    auto stateIndex = [&](const Node& n, bool allowAny) {
      const std::string name = n.String();
      if (allowAny && name == "Any") return kAnyState;
      const int i = IndexOf(layer.states, name);
      if (i < 0) n.Fail("the name of a state of layer '" + layer.name + "'" + (allowAny ? " or \"Any\"" : ""));
      return i;
    };
    // Without a "default" the first state is taken; index 0 exists because an empty state list has
    // already failed.
    layer.defaultState = ln.Has("default") ? stateIndex(ln.At("default"), false) : 0;
    if (ln.Has("transitions")) {
      const Node ts = ln.At("transitions");
      for (std::size_t t = 0; t < ts.Size(); ++t) {
        const Node tn = ts.At(t);
        AnimatorTransition tr;
        // Leaving out "from" means the same as writing "Any".
        tr.from = tn.Has("from") ? stateIndex(tn.At("from"), true) : kAnyState;
        tr.to = stateIndex(tn.At("to"), false);
        // The field's presence switches the exit time on, whatever its value: "exitTime": 0 counts
        // and is enough for a transition without conditions. The fallback 1 is stored only when
        // hasExitTime is false.
        tr.hasExitTime = tn.Has("exitTime");
        tr.exitTime = tn.Number("exitTime", 1);
        if (tr.exitTime < 0) tn.At("exitTime").Fail("a normalised time of 0 or more");
        tr.duration = tn.Number("duration", 0);
        if (tr.duration < 0) tn.At("duration").Fail("a duration of 0 or more seconds");
        tr.canTransitionToSelf = tn.Bool("canTransitionToSelf", false);
        if (tn.Has("conditions")) {
          const Node cs = tn.At("conditions");
          for (std::size_t k = 0; k < cs.Size(); ++k) {
            const Node cn = cs.At(k);
            TransitionCondition cond;
            const Node pn = cn.At("parameter");
            cond.parameter = c->FindParameter(StringToHash(pn.String()));
            if (cond.parameter < 0) pn.Fail("the name of a parameter of this controller");
            const ParameterType type = c->parameters[static_cast<std::size_t>(cond.parameter)].type;
            const bool flag = type == ParameterType::Trigger || type == ParameterType::Bool;
            // The default mode follows the type: If for a trigger or bool, Greater for a number.
            // With the threshold left out as well, a number condition means greater than 0.
            cond.mode = cn.Has("mode") ? ParseMode(cn.At("mode"), type) : (flag ? ConditionMode::If : ConditionMode::Greater);
            cond.threshold = cn.Number("threshold", 0);
            tr.conditions.push_back(cond);
          }
        }
        // Without conditions or an exit time it would fire in every frame.
        if (tr.conditions.empty() && !tr.hasExitTime) tn.Fail("a transition with conditions or an exitTime");
        layer.transitions.push_back(std::move(tr));
      }
    }
    c->layers.push_back(std::move(layer));
  }
  return c;
}

// Bones are read first because slots, IK constraints and timelines store bone indexes; slots come
// before animations for the same reason.
std::shared_ptr<const SkeletonData> ParseSkeletonData(std::string_view text, std::string_view source) {
  const Json json = ParseJson(text, source);
  const Node root(json, "", source);
  if (!json.is_object()) root.Fail("an object");
  auto d = std::make_shared<SkeletonData>();
  d->name = root.String("name", std::string(source));

  const Node bones = root.At("bones");
  if (bones.Size() == 0) bones.Fail("at least one bone");
  for (std::size_t i = 0; i < bones.Size(); ++i) {
    const Node b = bones.At(i);
    BoneData bone;
    bone.name = b.At("name").String();
    if (d->FindBone(bone.name) >= 0) b.At("name").Fail("a bone name not used before");
    if (b.Has("parent")) {
      // This bone is pushed only at the end of the loop body, so the lookup sees earlier bones
      // alone. A parent's index is therefore below its child's, cycles and self-parenting cannot
      // be written, and a parent on the first bone fails. Code walking the list in order meets a
      // parent before its children.
      bone.parent = d->FindBone(b.At("parent").String());
      if (bone.parent < 0) b.At("parent").Fail("the name of an earlier bone");
    } else if (i > 0) {
      b.Fail("a parent: only the first bone is the root");
    }
    bone.x = b.Number("x", 0);
    bone.y = b.Number("y", 0);
    bone.rotation = b.Number("rotation", 0);
    bone.scaleX = b.Number("scaleX", 1);
    bone.scaleY = b.Number("scaleY", 1);
    bone.length = b.Number("length", 0);
    d->bones.push_back(std::move(bone));
  }

  if (root.Has("slots")) {
    const Node slots = root.At("slots");
    for (std::size_t i = 0; i < slots.Size(); ++i) {
      const Node s = slots.At(i);
      SlotData slot;
      slot.name = s.At("name").String();
      if (d->FindSlot(slot.name) >= 0) s.At("name").Fail("a slot name not used before");
      slot.bone = d->FindBone(s.At("bone").String());
      if (slot.bone < 0) s.At("bone").Fail("the name of a bone");
      slot.visible = s.Bool("visible", true);
      slot.color = s.ColorValue("color", Color::White());
      const Node atts = s.At("attachments");
      for (std::size_t k = 0; k < atts.Size(); ++k) {
        const Node a = atts.At(k);
        AttachmentData att;
        att.name = a.At("name").String();
        const Node shape = a.At("shape");
        const std::string kind = shape.String();
        if (kind == "box") att.shape = ShapeKind::Box;
        else if (kind == "circle") att.shape = ShapeKind::Circle;
        else if (kind == "capsule") att.shape = ShapeKind::Capsule;
        else if (kind == "polygon") att.shape = ShapeKind::Polygon;
        else shape.Fail("one of box, circle, capsule, polygon");
        att.sprite = a.String("sprite", "");
        att.x = a.Number("x", 0);
        att.y = a.Number("y", 0);
        att.rotation = a.Number("rotation", 0);
        // The three sizes are checked whatever the shape, so a circle with "width": 0 fails. Only
        // a polygon reads "points"; on the other shapes they are ignored.
        att.width = a.Positive("width", 1);
        att.height = a.Positive("height", 1);
        att.radius = a.Positive("radius", 0.5f);
        if (att.shape == ShapeKind::Polygon) {
          const Node pts = a.At("points");
          if (pts.Size() < 3) pts.Fail("at least three points");
          for (std::size_t p = 0; p < pts.Size(); ++p) {
            const auto xy = pts.At(p).Numbers(2, "a point [x, y]");
            att.points.push_back({xy[0], xy[1]});
          }
        }
        att.color = a.ColorValue("color", Color::White());
        att.outline = a.ColorValue("outline", Color::Black());
        att.outlineWidth = a.Number("outlineWidth", 0);
        slot.attachments.push_back(std::move(att));
      }
      // The first attachment is selected by default, and -1 stands for none when the list is
      // empty. A name given in "attachment" replaces this and must belong to the same slot.
      slot.attachment = slot.attachments.empty() ? -1 : 0;
      if (s.Has("attachment")) {
        const Node an = s.At("attachment");
        slot.attachment = IndexOf(slot.attachments, an.String());
        if (slot.attachment < 0) an.Fail("the name of one of the slot's attachments");
      }
      d->slots.push_back(std::move(slot));
    }
  }

  if (root.Has("ik")) {
    const Node iks = root.At("ik");
    for (std::size_t i = 0; i < iks.Size(); ++i) {
      const Node k = iks.At(i);
      IkConstraintData ik;
      ik.name = k.At("name").String();
      if (d->FindIk(ik.name) >= 0) k.At("name").Fail("an IK constraint name not used before");
      const Node bs = k.At("bones");
      if (bs.Size() < 1 || bs.Size() > 2) bs.Fail("one bone or a parent and its child");
      for (std::size_t b = 0; b < bs.Size(); ++b) {
        const int bone = d->FindBone(bs.At(b).String());
        if (bone < 0) bs.At(b).Fail("the name of a bone");
        ik.bones.push_back(bone);
      }
      // A pair must be a parent followed by its direct child: if bone 2 has parent 1, then [1, 2]
      // passes and [2, 1] fails. Naming one bone twice fails too, since no bone is its own parent.
      if (ik.bones.size() == 2 && d->bones[static_cast<std::size_t>(ik.bones[1])].parent != ik.bones[0])
        bs.At(1).Fail("a child of the first bone");
      ik.target = d->FindBone(k.At("target").String());
      if (ik.target < 0) k.At("target").Fail("the name of a bone");
      if (std::find(ik.bones.begin(), ik.bones.end(), ik.target) != ik.bones.end())
        k.At("target").Fail("a bone outside the constrained chain");
      // An out-of-range mix is pulled into 0..1 without an error, so 1.5 loads as 1, whereas a
      // negative duration fails.
      ik.mix = std::clamp(k.Number("mix", 1), 0.0f, 1.0f);
      ik.bendPositive = k.Bool("bendPositive", true);
      d->ik.push_back(std::move(ik));
    }
  }

  if (root.Has("animations")) {
    const Node anims = root.At("animations");
    for (std::size_t i = 0; i < anims.Size(); ++i) {
      const Node an = anims.At(i);
      SkeletonAnimationData anim;
      anim.name = an.At("name").String();
      if (d->FindAnimation(anim.name) != nullptr) an.At("name").Fail("an animation name not used before");
      // Latest key time over this animation's timelines, used as the duration when the file gives
      // none. Rotate keys ending at 0.8 and a visible key at 1.2 give 1.2. An explicit duration is
      // taken even if it is shorter than the keys.
      float last = 0;
      if (an.Has("bones")) {
        const Node bs = an.At("bones");
        for (const std::string& boneName : bs.Keys()) {
          const Node bn = bs.At(boneName);
          const int bone = d->FindBone(boneName);
          if (bone < 0) bn.Fail("timelines of a bone of this skeleton ('" + boneName + "' is none)");
          for (const std::string& kindName : bn.Keys()) {
            const Node keys = bn.At(kindName);
            BoneTimeline tl;
            tl.bone = bone;
            // Numbers per key, time included: 3 for translate and scale, 2 for rotate, whose angle
            // goes into the first component of the Vec2 with the second left at 0.
            std::size_t width = 3;
            if (kindName == "rotate") { tl.kind = TimelineKind::Rotate; width = 2; }
            else if (kindName == "translate") tl.kind = TimelineKind::Translate;
            else if (kindName == "scale") tl.kind = TimelineKind::Scale;
            else keys.Fail("a timeline named rotate, translate or scale ('" + kindName + "' is none)");
            if (keys.Size() == 0) keys.Fail("at least one key");
            for (std::size_t k = 0; k < keys.Size(); ++k) {
              const auto v = keys.At(k).Numbers(width, width == 2 ? "a key [time, degrees]" : "a key [time, x, y]");
              tl.times.push_back(v[0]);
              tl.values.push_back(width == 2 ? Vec2{v[1], 0} : Vec2{v[1], v[2]});
            }
            CheckTimes(keys, tl.times);
            // CheckTimes has just established ascending order, so the last time is the largest,
            // and the check for at least one key makes back() valid.
            last = std::max(last, tl.times.back());
            anim.bones.push_back(std::move(tl));
          }
        }
      }
      if (an.Has("slots")) {
        const Node ss = an.At("slots");
        for (const std::string& slotName : ss.Keys()) {
          const Node sn = ss.At(slotName);
          const int slot = d->FindSlot(slotName);
          if (slot < 0) sn.Fail("timelines of a slot of this skeleton ('" + slotName + "' is none)");
          const Node keys = sn.At("visible");
          SlotTimeline tl;
          tl.slot = slot;
          for (std::size_t k = 0; k < keys.Size(); ++k) {
            const Node key = keys.At(k);
            // The array and size tests must come before [1] is read, because reading past the end
            // is undefined. A key mixes a number and a boolean, so Numbers cannot read it.
            if (!key.J().is_array() || key.J().size() != 2 || !key.J()[1].is_boolean()) key.Fail("a key [time, true|false]");
            tl.times.push_back(key.At(std::size_t{0}).Number());
            tl.visible.push_back(key.At(1).Bool());
          }
          CheckTimes(keys, tl.times);
          // Unlike a bone timeline, a visible list may be empty: it is stored without keys and
          // leaves the duration alone.
          if (!tl.times.empty()) last = std::max(last, tl.times.back());
          anim.slots.push_back(std::move(tl));
        }
      }
      anim.duration = an.Number("duration", last);
      if (anim.duration < 0) an.At("duration").Fail("a duration of 0 or more seconds");
      d->animations.push_back(std::move(anim));
    }
  }
  return d;
}

// ---------------------------------------------------------------- files and cache

namespace {

// The default is worked out on first use. Callers get a reference to the one stored path, so
// assigning through it changes the folder for later loads.
std::filesystem::path& Folder() {
  static std::filesystem::path folder = DefaultContentRoot() / "anim";
  return folder;
}

struct Cache {
  // std::less<> lets find take a string_view without building a string. The key is the name as
  // given, so two spellings of one path are parsed and stored separately.
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers;
  std::map<std::string, std::shared_ptr<const SkeletonData>, std::less<>> skeletons;
};
// Shared by every loop of the process: each asset is immutable once parsed,
// and the maps are read and written under the cache's mutex.
Cache& TheCache() {
  static Cache cache;
  return cache;
}
// Recursive because SetAnimContentFolder holds it while ClearAnimAssetCache locks it again; a
// plain mutex must not be locked twice by one thread.
std::recursive_mutex& CacheMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Reads an asset by name, refusing names that could leave the anim folder.
std::pair<std::string, std::string> ReadAsset(std::string_view name) {
  const std::filesystem::path rel(name);
  bool safe = !name.empty() && rel.is_relative() && !rel.has_root_name();
  for (const auto& part : rel) safe = safe && part != "..";
  if (!safe) {
    throw AnimAssetError("animation asset '" + std::string(name) +
                         "': expected a relative path inside the anim folder");
  }
  const std::filesystem::path file = Folder() / rel;
  // A label for error messages: it keeps the content/anim/ prefix even when another folder is set,
  // so it can differ from the path opened.
  const std::string source = "content/anim/" + rel.generic_string();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AnimAssetError(source + ": cannot be read");
  std::ostringstream text;
  // An empty file leaves the text empty, and ParseJson then reports it as invalid JSON.
  text << in.rdbuf();
  return {text.str(), source};
}

// Forgets the cache: another folder's files have other contents.
void ClearAnimAssetCache() {
  const std::lock_guard<std::recursive_mutex> lock(CacheMutex());
  TheCache().controllers.clear();
  TheCache().skeletons.clear();
}

}  // namespace

void SetAnimContentFolder(std::filesystem::path folder) {
  const std::lock_guard<std::recursive_mutex> lock(CacheMutex());
  // The switch and the clearing share one lock, so no load can slip in between and return an entry
  // of the old folder. Assets already handed out live on through their shared_ptr.
  Folder() = std::move(folder);
  ClearAnimAssetCache();
}
const std::filesystem::path& AnimContentFolder() { return Folder(); }

std::shared_ptr<const AnimatorController> LoadAnimatorController(std::string_view name) {
  // Held while reading and parsing too, so when two threads ask for one name it is parsed once and
  // the second gets the cached pointer. The cost is that loads of different names also wait for
  // each other.
  const std::lock_guard<std::recursive_mutex> lock(CacheMutex());
  auto& cache = TheCache().controllers;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto [text, source] = ReadAsset(name);
  auto c = ParseAnimatorController(text, source);
  // Reached only after a successful parse: a failed load leaves no entry, and the next call reads
  // the file again.
  cache.emplace(std::string(name), c);
  return c;
}

std::shared_ptr<const SkeletonData> LoadSkeletonData(std::string_view name) {
  const std::lock_guard<std::recursive_mutex> lock(CacheMutex());
  // Skeletons have their own map, so the same name in the controller map does not clash with an
  // entry here.
  auto& cache = TheCache().skeletons;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto [text, source] = ReadAsset(name);
  auto d = ParseSkeletonData(text, source);
  cache.emplace(std::string(name), d);
  return d;
}

}  // namespace engine
