#pragma once
// Loading of authored animation assets: animator controllers and skeletons,
// JSON files under content/anim/.
//
// Who owns what: a loaded asset is immutable and shared
// (std::shared_ptr<const T>); the cache below keeps each file's asset for the
// run so that every template naming it shares one copy.
//
// Errors: bad content throws AnimAssetError with one message naming the file,
// the JSON path and what was expected ("content/anim/pet.controller.json:
// /layers/0/transitions/2/to: expected the name of a state of layer 'Base',
// got 'jmup'"). Nothing is half-loaded. Asset names are relative paths inside
// the anim folder: absolute paths and ".." are refused, so a template cannot
// make the game read files outside its content.
//
// File formats (every field optional unless marked, defaults as in
// animator_controller.h and skeleton.h):
//
//   controller: { "name", "parameters": [{"name"*, "type"*: "trigger|bool|float|int",
//                 "default"}], "clips": [{"name"*, "length"*, "loop", "curves":
//                 [{"path", "property"*: "position.x|position.y|position.z|rotation|
//                 scale.x|scale.y|color.r|color.g|color.b|color.a|visible|active",
//                 "stepped", "keys"*: [[time, value], ...]}]}],
//                 "layers"*: [{"name", "weight", "default": state name, "states"*:
//                 [{"name"*, "clip": clip name, "skeletonAnimation", "length", "loop",
//                 "speed", "behaviours": [{"type"*, ...fields}]}], "transitions":
//                 [{"from": state name or "Any", "to"*, "conditions": [{"parameter"*,
//                 "mode": "if|ifnot|greater|less|equals|notequal", "threshold"}],
//                 "exitTime": normalised time (gives the transition an exit time),
//                 "duration", "canTransitionToSelf"}]}] }
//   skeleton:   { "name", "bones"*: [{"name"*, "parent", "x", "y", "rotation", "scaleX",
//                 "scaleY", "length"}], "slots": [{"name"*, "bone"*, "attachment",
//                 "visible", "color": [r,g,b,a], "attachments"*: [{"name"*, "shape"*:
//                 "box|circle|capsule|polygon", "sprite", "x", "y", "rotation", "width",
//                 "height", "radius", "points": [[x,y],...], "color", "outline",
//                 "outlineWidth"}]}], "ik": [{"name"*, "bones"*: [names], "target"*,
//                 "mix", "bendPositive"}], "animations": [{"name"*, "duration",
//                 "bones": {bone: {"rotate": [[t, deg]...], "translate": [[t, x, y]...],
//                 "scale": [[t, x, y]...]}}, "slots": {slot: {"visible": [[t, bool]...]}}}] }

#include "engine/anim/animator_controller.h"
#include "engine/anim/skeleton.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class AnimAssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parse JSON text; `source` names it in error messages.
std::shared_ptr<const AnimatorController> ParseAnimatorController(std::string_view json, std::string_view source);
std::shared_ptr<const SkeletonData> ParseSkeletonData(std::string_view json, std::string_view source);

// The anim content folder (content/anim of the source tree unless set).
void SetAnimContentFolder(std::filesystem::path folder);
const std::filesystem::path& AnimContentFolder();

// Loads (once per run) an asset by its name inside the anim folder.
std::shared_ptr<const AnimatorController> LoadAnimatorController(std::string_view name);
std::shared_ptr<const SkeletonData> LoadSkeletonData(std::string_view name);

}  // namespace engine
