/*
 * Turns JSON sprite sheets into immutable sprites held in one process-wide map, and turns sprites
 * into triangles. ParseSheet walks the parsed document; the first wrong value throws a SheetError
 * with its JSON pointer, which LoadSheetText turns into a log line, an optional error string and
 * false. Parsing ends before the first Add, so a sheet with an error adds none of its sprites.
 * Resolve looks a name up and, on a miss, loads the default folder and looks again. The map is
 * touched only with LibraryMutex held, which parsing and tessellation do not need.
 */
#include "engine/core/log.h"
#include "engine/data/loader.h"
#include "engine/render/geometry.h"
#include "engine/render/sprite.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {
namespace {

using Json = nlohmann::json;

// The sprites are shared by every loop of the process: each one is immutable
// once made, and the map is read and written under its mutex.
std::map<std::string, SpritePtr, std::less<>>& Library() {
  static std::map<std::string, SpritePtr, std::less<>> sprites;
  return sprites;
}
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

// A content error: where it is and what was expected.
struct SheetError {
  std::string path;
  std::string what;
};

std::string Escape(std::string_view key) {
  // JSON pointer escaping, so a path names its key exactly.
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The type is tested first because get<double>() throws the library's own exception on a string or
// an object, and LoadSheetText catches only SheetError around ParseSheet.
bool IsNumber(const Json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

float Number(const Json& j, const std::string& path, const char* expected) {
  if (!IsNumber(j)) throw SheetError{path, expected};
  return j.get<float>();
}

// `positive` refuses zero as well as negatives. The test runs on the narrowed floats, so 1e-60,
// which becomes 0 as a float, is refused too.
Vec2 Pair(const Json& j, const std::string& path, bool positive) {
  const char* expected = positive ? "expected two positive numbers" : "expected two numbers";
  if (!j.is_array() || j.size() != 2 || !IsNumber(j[0]) || !IsNumber(j[1])) throw SheetError{path, expected};
  const Vec2 v{j[0].get<float>(), j[1].get<float>()};
  if (positive && !(v.x > 0 && v.y > 0)) throw SheetError{path, expected};
  return v;
}

Color ColorValue(const Json& j, const std::string& path) {
  Color c;
  if (!j.is_string() || !ParseColor(j.get<std::string>(), c)) {
    throw SheetError{path, "expected a colour \"#rrggbb\" or \"#rrggbbaa\""};
  }
  return c;
}

ShapeType TypeValue(const Json& j, const std::string& path) {
  static const std::pair<const char*, ShapeType> kTypes[] = {{"rect", ShapeType::Rect},
                                                             {"roundedRect", ShapeType::RoundedRect},
                                                             {"circle", ShapeType::Circle},
                                                             {"capsule", ShapeType::Capsule},
                                                             {"polygon", ShapeType::Polygon}};
  if (j.is_string()) {
    for (const auto& [name, type] : kTypes) {
      if (j.get<std::string>() == name) return type;
    }
  }
  throw SheetError{path, "expected one of \"rect\", \"roundedRect\", \"circle\", \"capsule\", \"polygon\""};
}

// A misspelt optional key would otherwise go unnoticed and leave the default in place; here
// "pivto" in a sprite fails with its own path.
void CheckKeys(const Json& object, const std::string& path, std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      throw SheetError{path + "/" + Escape(key), "unknown key"};
    }
  }
}

SpriteShape ParseShape(const Json& j, const std::string& path) {
  if (!j.is_object()) throw SheetError{path, "expected a shape object"};
  CheckKeys(j, path, {"type", "center", "size", "radius", "rotation", "points", "fill", "outline"});
  SpriteShape s;
  // operator[] on a const Json must not be given a missing key, so each lookup of an object key in
  // these parsers comes after a contains().
  if (!j.contains("type")) throw SheetError{path + "/type", "expected a shape type"};
  s.type = TypeValue(j["type"], path + "/type");
  if (j.contains("center")) s.center = Pair(j["center"], path + "/center", false);
  if (j.contains("rotation")) s.rotation = Number(j["rotation"], path + "/rotation", "expected a number of degrees");
  switch (s.type) {
    case ShapeType::Rect:
    case ShapeType::RoundedRect:
    case ShapeType::Capsule:
      if (!j.contains("size")) throw SheetError{path + "/size", "expected two positive numbers"};
      s.size = Pair(j["size"], path + "/size", true);
      if (s.type == ShapeType::RoundedRect) {
        if (!j.contains("radius")) throw SheetError{path + "/radius", "expected a corner radius"};
        s.radius = Number(j["radius"], path + "/radius", "expected a corner radius");
        if (s.radius < 0) throw SheetError{path + "/radius", "expected a radius of 0 or more"};
      }
      break;
    case ShapeType::Circle:
      if (!j.contains("radius")) throw SheetError{path + "/radius", "expected a positive radius"};
      s.radius = Number(j["radius"], path + "/radius", "expected a positive radius");
      if (!(s.radius > 0)) throw SheetError{path + "/radius", "expected a positive radius"};
      break;
    case ShapeType::Polygon: {
      const std::string pp = path + "/points";
      if (!j.contains("points") || !j["points"].is_array() || j["points"].size() < 3) {
        throw SheetError{pp, "expected three or more points"};
      }
      for (std::size_t i = 0; i < j["points"].size(); ++i) {
        s.points.push_back(Pair(j["points"][i], pp + "/" + std::to_string(i), false));
      }
      // The sign, which depends on the winding, is dropped, so points may run either way round;
      // points on one line, such as (0,0), (1,0), (2,0), have no area and stop here.
      if (std::abs(geometry::SignedArea2(s.points)) < 1e-9f) throw SheetError{pp, "expected a polygon with an area"};
      // The triangles in `probe` are thrown away; only the success of AppendPolygon counts.
      // TessellateSprite has no way to report a failure, so a polygon that cannot be triangulated
      // has to be refused at load time.
      geometry::TriangleList probe;
      if (!geometry::IsSimplePolygon(s.points) || !geometry::AppendPolygon(s.points, Color::White(), probe)) {
        throw SheetError{pp, "expected a simple polygon (its edges must not cross)"};
      }
      break;
    }
  }
  if (j.contains("fill")) {
    const Json& f = j["fill"];
    const std::string fp = path + "/fill";
    if (f.is_object()) {
      CheckKeys(f, fp, {"from", "to", "angle"});
      if (!f.contains("from") || !f.contains("to")) throw SheetError{fp, "expected a gradient with \"from\" and \"to\""};
      Gradient g;
      g.from = ColorValue(f["from"], fp + "/from");
      g.to = ColorValue(f["to"], fp + "/to");
      if (f.contains("angle")) g.angle = Number(f["angle"], fp + "/angle", "expected a number of degrees");
      s.gradient = g;
    } else {
      s.fill = ColorValue(f, fp);
    }
  }
  if (j.contains("outline")) {
    const Json& o = j["outline"];
    const std::string op = path + "/outline";
    if (!o.is_object()) throw SheetError{op, "expected {\"color\": ..., \"width\": ...}"};
    CheckKeys(o, op, {"color", "width"});
    if (!o.contains("color") || !o.contains("width")) throw SheetError{op, "expected {\"color\": ..., \"width\": ...}"};
    s.outlineColor = ColorValue(o["color"], op + "/color");
    s.outlineWidth = Number(o["width"], op + "/width", "expected a positive width");
    if (!(s.outlineWidth > 0)) throw SheetError{op + "/width", "expected a positive width"};
  }
  return s;
}

// Insets may meet but not overlap: for a 32 by 16 sprite, [16, 8, 16, 8] passes with no middle
// left, and [20, 0, 16, 0] fails because 36 > 32. SliceAxis relies on this to keep the low and
// high parts apart.
SpriteSlice ParseSlice(const Json& j, const std::string& path, Vec2 size) {
  const char* expected = "expected four insets [left, bottom, right, top] of 0 or more";
  if (!j.is_array() || j.size() != 4) throw SheetError{path, expected};
  float v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!IsNumber(j[i]) || j[i].get<float>() < 0) throw SheetError{path, expected};
    v[i] = j[i].get<float>();
  }
  const SpriteSlice slice{v[0], v[1], v[2], v[3]};
  if (slice.left + slice.right > size.x || slice.bottom + slice.top > size.y) {
    throw SheetError{path, "expected insets that fit the size (left + right <= width, bottom + top <= height)"};
  }
  return slice;
}

std::vector<Sprite> ParseSheet(const Json& root) {
  if (!root.is_object() || !root.contains("sprites") || !root["sprites"].is_object()) {
    throw SheetError{"/sprites", "expected an object of named sprites"};
  }
  CheckKeys(root, "", {"sprites"});
  std::vector<Sprite> out;
  for (const auto& [name, j] : root["sprites"].items()) {
    const std::string path = "/sprites/" + Escape(name);
    if (name.empty()) throw SheetError{path, "expected a sprite name"};
    if (!j.is_object()) throw SheetError{path, "expected a sprite object"};
    CheckKeys(j, path, {"size", "pivot", "slice", "shapes"});
    Sprite sprite;
    sprite.name = name;
    if (!j.contains("size")) throw SheetError{path + "/size", "expected two positive numbers"};
    sprite.size = Pair(j["size"], path + "/size", true);
    if (j.contains("pivot")) sprite.pivot = Pair(j["pivot"], path + "/pivot", false);
    // The slice is checked against the sprite's size, so the size has to be read first.
    if (j.contains("slice")) sprite.slice = ParseSlice(j["slice"], path + "/slice", sprite.size);
    if (!j.contains("shapes") || !j["shapes"].is_array()) throw SheetError{path + "/shapes", "expected a list of shapes"};
    for (std::size_t i = 0; i < j["shapes"].size(); ++i) {
      sprite.shapes.push_back(ParseShape(j["shapes"][i], path + "/shapes/" + std::to_string(i)));
    }
    out.push_back(std::move(sprite));
  }
  return out;
}

// Returns false so that callers can report and leave in one statement. A message reads "ui.json:
// /sprites/coin/size: expected two positive numbers"; an empty path, used for errors about the
// whole file, is shown as "/".
bool Fail(std::string_view origin, const std::string& path, const std::string& what, std::string* error) {
  std::string message = std::string(origin) + ": " + (path.empty() ? "/" : path) + ": " + what;
  log::Error(message);
  if (error != nullptr) *error = std::move(message);
  return false;
}

}  // namespace

// `color` is written only on success, so a caller's default survives a bad string. "#ff8000" gives
// 255/255, 128/255 and 0, with alpha 1.
bool ParseColor(std::string_view text, Color& color) {
  if (text.empty() || text[0] != '#') return false;
  text.remove_prefix(1);
  int v[8];
  // Stops at the eight slots of `v`; a longer text still fails, because the switch goes by the
  // full length. Each case reads no more digits than the text has, so unset slots are not used.
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
    if ((v[i] = HexDigit(text[i])) < 0) return false;
  }
  auto byte = [&](int hi, int lo) { return static_cast<float>(v[hi] * 16 + v[lo]) / 255.0f; };
  switch (text.size()) {
    // One digit over 15 equals the digit doubled over 255: 8/15 is 0x88/255.
    case 3: color = {static_cast<float>(v[0]) / 15, static_cast<float>(v[1]) / 15, static_cast<float>(v[2]) / 15, 1}; return true;
    case 6: color = {byte(0, 1), byte(2, 3), byte(4, 5), 1}; return true;
    case 8: color = {byte(0, 1), byte(2, 3), byte(4, 5), byte(6, 7)}; return true;
    default: return false;
  }
}

bool SpriteLibrary::LoadSheetText(std::string_view text, std::string_view origin, std::string* error) {
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number like 1e999
    return Fail(origin, "", std::string("not valid JSON (") + e.what() + ")", error);
  }
  try {
    for (Sprite& s : ParseSheet(root)) Add(std::move(s));
  } catch (const SheetError& e) {
    return Fail(origin, e.path, e.what, error);
  }
  return true;
}

bool SpriteLibrary::LoadSheet(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "", "cannot read the file", error);
  std::ostringstream text;
  text << in.rdbuf();
  return LoadSheetText(text.str(), path, error);
}

bool SpriteLibrary::LoadDefaultSheets() {
  // Once per process, whichever thread asks first; the others wait for it.
  static std::mutex once;
  static bool loaded = false;
  static bool ok = true;
  const std::lock_guard<std::mutex> lock(once);
  if (loaded) return ok;
  // Set before the work, so a missing folder or a broken sheet is not tried again; later calls get
  // the stored result.
  loaded = true;
  const std::filesystem::path folder = DefaultContentRoot() / "sprites";
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With `ec`, a folder that cannot be opened gives an empty range instead of an exception, so the
  // error is looked at after the loop.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  if (ec) {
    log::Error("Cannot list the sprite sheets in {}: {}", folder.string(), ec.message());
    return ok = false;
  }
  std::sort(files.begin(), files.end());  // a fixed order, so replacements are repeatable
  // LoadSheet stands left of && so that the sheets after a broken one are still loaded.
  for (const auto& f : files) ok = LoadSheet(f.string()) && ok;
  return ok;
}

// The pointer is copied under the lock and shares ownership, so the sprite stays valid after a
// later Add or Clear. std::less<> lets the map search by string_view without building a string.
SpritePtr SpriteLibrary::Find(std::string_view name) {
  const std::lock_guard<std::mutex> lock(LibraryMutex());
  auto& lib = Library();
  auto it = lib.find(name);
  return it == lib.end() ? nullptr : it->second;
}

// An empty name means no sprite and is not an error. Find has released LibraryMutex before the
// default sheets load; holding it would deadlock in Add, as the mutex is not recursive.
SpritePtr SpriteLibrary::Resolve(std::string_view name, std::string_view who) {
  if (name.empty()) return nullptr;
  SpritePtr sprite = Find(name);
  if (!sprite) {
    LoadDefaultSheets();  // once per run; a broken sheet has logged its own error
    sprite = Find(name);
  }
  if (!sprite) log::Error("{}: no sprite named \"{}\" in the sprite sheets", who, name);
  return sprite;
}

void SpriteLibrary::Add(Sprite sprite) {
  std::string name = sprite.name;
  auto shared = std::make_shared<const Sprite>(std::move(sprite));
  const std::lock_guard<std::mutex> lock(LibraryMutex());
  // An existing entry is replaced, not changed: holders of the old pointer keep the old sprite.
  Library()[std::move(name)] = std::move(shared);
}

std::vector<std::string> SpriteLibrary::Names() {
  std::vector<std::string> names;
  const std::lock_guard<std::mutex> lock(LibraryMutex());
  for (const auto& [name, sprite] : Library()) names.push_back(name);
  return names;
}

void SpriteLibrary::Clear() {
  const std::lock_guard<std::mutex> lock(LibraryMutex());
  Library().clear();
}

namespace {

// One axis of SlicedPoint: `t` from the low edge of a sprite extent `length`
// with insets `low` and `high`, into a drawn extent `drawn`, the insets scaled by `k`.
float SliceAxis(float t, float length, float low, float high, float drawn, float k) {
  if (t <= low) return t * k;
  if (t >= length - high) return drawn - (length - t) * k;
  const float middle = length - low - high;  // > 0 here, since low < t < length - high
  return low * k + (t - low) * (drawn - (low + high) * k) / middle;
}

}  // namespace

// Maps a point in the sprite's own coordinates to an offset from the low corner of the drawn
// rectangle. Without a slice each axis stretches on its own: in a 30 by 30 sprite drawn 60 by 30,
// an offset of (15, 15) goes to (30, 15).
Vec2 SlicedPoint(const Sprite& sprite, Vec2 point, Vec2 drawn) {
  const Rect b = sprite.Bounds();
  const Vec2 t{point.x - b.x, point.y - b.y};
  if (!sprite.slice || !(b.width > 0 && b.height > 0)) return {t.x * drawn.x / b.width, t.y * drawn.y / b.height};
  // The corners keep their shape at the smaller stretch, so they always fit.
  const float k = std::min(drawn.x / b.width, drawn.y / b.height);
  const SpriteSlice& s = *sprite.slice;
  return {SliceAxis(t.x, b.width, s.left, s.right, drawn.x, k), SliceAxis(t.y, b.height, s.bottom, s.top, drawn.y, k)};
}

// Appends to what the caller already has: the buffers are moved into the list and back, so the
// existing vertices are kept without a copy. Shapes are appended in the order of the sprite's
// list.
void TessellateSprite(const Sprite& sprite, std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices) {
  geometry::TriangleList list;
  list.vertices = std::move(vertices);
  list.indices = std::move(indices);
  for (const SpriteShape& shape : sprite.shapes) geometry::AppendShape(shape, list);
  vertices = std::move(list.vertices);
  indices = std::move(list.indices);
}

}  // namespace engine
