#pragma once
// Sprites: named pictures made of flat vector shapes, with bounds in world
// units. A sprite sheet is a JSON file in content/sprites/; SpriteLibrary
// loads sheets and hands out sprites by name for the whole run (a sprite
// lives as long as anyone holds its SpritePtr). Renderers rasterise a sprite
// at the pixel size it is drawn at, so shapes stay sharp at any zoom.
//
// Sheet format (every length in world units, y up, relative to the sprite's
// pivot, which sits at the origin of its object):
//   { "sprites": { "<name>": {
//       "size": [w, h],                // the bounds; required, both > 0
//       "pivot": [0.5, 0.5],           // 0..1 of the bounds; default centre
//       "slice": [left, bottom, right, top],   // optional corner insets, see below
//       "shapes": [ {
//         "type": "rect" | "roundedRect" | "circle" | "capsule" | "polygon",
//         "center": [x, y], "size": [w, h]       rect, roundedRect, capsule
//         "radius": r                            circle; corner radius of roundedRect
//         "center": [x, y]                       circle
//         "points": [[x, y], ...]                polygon (three or more, any winding)
//         "rotation": degrees                    rect, roundedRect, capsule; default 0
//         "fill": "#rrggbb" | "#rrggbbaa" | {"from": colour, "to": colour, "angle": degrees}
//         "outline": {"color": colour, "width": w}   drawn inside the edge
//       } ] } } }
// A capsule is a stadium: its round ends lie along the longer side of "size".
// Shapes paint in order. A gradient runs across the shape's extent along the
// angle (0: left to right, 90: bottom to top).
//
// Slicing. A sprite drawn at another aspect than its own is stretched, and so
// are its rims and corners: a wall slab drawn twenty times taller than wide
// gets a top rim twenty times thicker than its side rims. A "slice" names
// insets from the bounds' edges; the bands they cut off keep their shape,
// scaled uniformly by the smaller of the two stretch factors, and only the
// middle bands stretch to make up the drawn size. Drawn at its own aspect a
// sliced sprite looks exactly as an unsliced one. Insets are in sprite units;
// left + right must not exceed the width, bottom + top the height.

#include "engine/core/math.h"
#include "engine/render/renderer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ShapeType : int { Rect, RoundedRect, Circle, Capsule, Polygon };

struct Gradient {
  Color from = Color::White();
  Color to = Color::White();
  float angle = 90;  // degrees; 90 runs bottom to top
};

struct SpriteShape {
  ShapeType type = ShapeType::Rect;
  Vec2 center{0, 0};
  Vec2 size{1, 1};
  float radius = 0.5f;
  float rotation = 0;  // degrees
  std::vector<Vec2> points;
  Color fill = Color::White();
  std::optional<Gradient> gradient;  // replaces fill when set
  std::optional<Color> outlineColor;
  float outlineWidth = 0;
};

// Insets of a sliced sprite, sprite units from each edge of the bounds.
struct SpriteSlice {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool operator==(const SpriteSlice&) const = default;
};

struct Sprite {
  std::string name;
  Vec2 size{1, 1};       // bounds, world units
  Vec2 pivot{0.5f, 0.5f};
  std::vector<SpriteShape> shapes;
  std::optional<SpriteSlice> slice;  // none: the whole picture stretches
  // Bounds relative to the pivot: x, y of the bottom-left corner and the size.
  Rect Bounds() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
};

class SpriteLibrary {
 public:
  // Loads a sheet; its sprites join the library under their names (a later
  // sheet's sprite replaces one of the same name). On any error nothing is
  // added and the message names the file, the JSON path and what was
  // expected ("content/sprites/x.json: /sprites/Plank/size: expected two
  // positive numbers"); the same text is logged as an error.
  static bool LoadSheet(const std::string& path, std::string* error = nullptr);
  // Parses sheet text; `origin` names it in messages.
  static bool LoadSheetText(std::string_view json, std::string_view origin, std::string* error = nullptr);
  // Loads every *.json in content/sprites/ (once; later calls do nothing).
  static bool LoadDefaultSheets();
  // A sprite by name, or null (no error: callers decide whether that is one).
  static SpritePtr Find(std::string_view name);
  static void Add(Sprite sprite);
  static std::vector<std::string> Names();
  static void Clear();
  // The sprite a content file names: Find, loading the default sheets first
  // when they are not loaded yet. An unknown name logs an error naming `who`
  // (the component that asked) and gives null; an empty name gives null quietly.
  static SpritePtr Resolve(std::string_view name, std::string_view who);
};

// The sprite's shapes as triangles in its pivot-relative world units,
// painted in order (outlines after their fills). Renderers rasterise these.
void TessellateSprite(const Sprite& sprite, std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices);

// Where a point of the sprite (pivot-relative sprite units) lands in a
// picture of `drawn` size (any units, both > 0), measured from the picture's
// bottom-left corner. Without a slice this is the plain stretch; with one the
// inset bands keep their shape (see Slicing above).
Vec2 SlicedPoint(const Sprite& sprite, Vec2 point, Vec2 drawn);

// Parses "#rgb", "#rrggbb" or "#rrggbbaa"; false for anything else.
bool ParseColor(std::string_view text, Color& color);

}  // namespace engine
