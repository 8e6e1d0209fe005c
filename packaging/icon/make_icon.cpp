// tarvix_make_icon: draws the desktop icon from the game's own sprites.
//
//   tarvix_make_icon OUT_DIR    writes OUT_DIR/tarvix-256.png and OUT_DIR/tarvix.svg
//
// One composition, two outputs: the PNG is a frame of the engine's headless
// renderer, so it is exactly what the game would draw; the SVG is written
// from the same placed sprites and their shapes, so the scalable icon stays
// the same picture at any size. Run through `cmake --build DIR --target
// tarvix_icons`, which refreshes packaging/icons/; the results are checked in
// so that a package build never needs a renderer.

#include "engine/core/loop.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPixels = 256;
constexpr float kHalfView = 1.0f;  // the icon shows -1..1 world units both ways

// A sprite placed in the icon. Later entries paint over earlier ones.
struct Placement {
  const char* sprite;
  engine::Vec2 position;
  float rotation;  // degrees, counter-clockwise
  float scale;
};

// A barrel on a plank beside a crate, in the crosshair, with a bullet on its way.
const Placement kPlacements[] = {
    {"IconTile", {0, 0}, 0, 1},
    {"Plank", {0, -0.52f}, 0, 0.52f},
    {"Crate", {-0.42f, -0.2f}, 0, 0.44f},
    {"Barrel", {0.3f, -0.12f}, 0, 0.6f},
    {"Crosshair", {0.3f, -0.1f}, 0, 0.78f},
    {"Bullet", {-0.42f, 0.48f}, -39, 1.6f},
    {"Star", {0.62f, 0.6f}, 12, 0.3f},
};

// The rounded backdrop the sprites stand on: a night sky, like the game's.
engine::Sprite Tile() {
  engine::Sprite tile;
  tile.name = "IconTile";
  tile.size = {1.9f, 1.9f};
  engine::SpriteShape shape;
  shape.type = engine::ShapeType::RoundedRect;
  shape.size = tile.size;
  shape.radius = 0.34f;
  shape.gradient = engine::Gradient{{0.09f, 0.13f, 0.22f, 1}, {0.2f, 0.33f, 0.52f, 1}, 90};
  shape.outlineColor = engine::Color{0.05f, 0.07f, 0.12f, 1};
  shape.outlineWidth = 0.04f;
  tile.shapes.push_back(shape);
  return tile;
}

std::string Hex(engine::Color c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

std::string Paint(engine::Color c) {
  std::ostringstream out;
  out << "fill=\"" << Hex(c) << '"';
  if (c.a < 1) out << " fill-opacity=\"" << c.a << '"';
  return out.str();
}

// The shape as one SVG element (no paint), in sprite units, y up.
std::string Geometry(const engine::SpriteShape& s) {
  std::ostringstream out;
  const auto rect = [&](float radius) {
    out << "<rect x=\"" << s.center.x - s.size.x / 2 << "\" y=\"" << s.center.y - s.size.y / 2 << "\" width=\""
        << s.size.x << "\" height=\"" << s.size.y << '"';
    if (radius > 0) out << " rx=\"" << radius << '"';
    if (s.rotation != 0) {
      out << " transform=\"rotate(" << s.rotation << ' ' << s.center.x << ' ' << s.center.y << ")\"";
    }
  };
  switch (s.type) {
    case engine::ShapeType::Rect: rect(0); break;
    case engine::ShapeType::RoundedRect: rect(s.radius); break;
    case engine::ShapeType::Capsule: rect(std::min(s.size.x, s.size.y) / 2); break;
    case engine::ShapeType::Circle:
      out << "<circle cx=\"" << s.center.x << "\" cy=\"" << s.center.y << "\" r=\"" << s.radius << '"';
      break;
    case engine::ShapeType::Polygon:
      out << "<polygon points=\"";
      for (const engine::Vec2& p : s.points) out << p.x << ',' << p.y << ' ';
      out << '"';
      break;
  }
  return out.str();
}

// Points whose spread along a direction is the shape's extent that way.
std::vector<engine::Vec2> Outline(const engine::SpriteShape& s) {
  if (s.type == engine::ShapeType::Polygon) return s.points;
  if (s.type == engine::ShapeType::Circle) {
    std::vector<engine::Vec2> ring;
    for (int i = 0; i < 16; ++i) {
      const float a = static_cast<float>(i) * engine::kPi / 8;
      ring.push_back({s.center.x + s.radius * std::cos(a), s.center.y + s.radius * std::sin(a)});
    }
    return ring;
  }
  std::vector<engine::Vec2> corners;
  const float c = std::cos(s.rotation * engine::kDegToRad), n = std::sin(s.rotation * engine::kDegToRad);
  for (float sx : {-0.5f, 0.5f}) {
    for (float sy : {-0.5f, 0.5f}) {
      const float x = sx * s.size.x, y = sy * s.size.y;
      corners.push_back({s.center.x + x * c - y * n, s.center.y + x * n + y * c});
    }
  }
  return corners;
}

class SvgWriter {
 public:
  void Add(const engine::Sprite& sprite, const Placement& at) {
    body_ << "  <g transform=\"translate(" << at.position.x << ' ' << at.position.y << ") rotate(" << at.rotation
          << ") scale(" << at.scale << ")\">\n";
    for (const engine::SpriteShape& shape : sprite.shapes) AddShape(shape);
    body_ << "  </g>\n";
  }

  std::string Text() const {
    std::ostringstream out;
    const float unit = kPixels / (2 * kHalfView);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kPixels << "\" height=\"" << kPixels
        << "\" viewBox=\"0 0 " << kPixels << ' ' << kPixels << "\">\n"
        << " <defs>\n"
        << defs_.str() << " </defs>\n"
        << " <g transform=\"matrix(" << unit << " 0 0 " << -unit << ' ' << kPixels / 2 << ' ' << kPixels / 2
        << ")\">\n"
        << body_.str() << " </g>\n</svg>\n";
    return out.str();
  }

 private:
  void AddShape(const engine::SpriteShape& s) {
    const std::string geometry = Geometry(s);
    std::string fill;
    if (s.gradient) {
      // Across the shape's extent along the angle, as the rasteriser paints it.
      const engine::Vec2 dir{std::cos(s.gradient->angle * engine::kDegToRad),
                             std::sin(s.gradient->angle * engine::kDegToRad)};
      float lo = 1e9f, hi = -1e9f;
      for (const engine::Vec2& p : Outline(s)) {
        const float d = p.x * dir.x + p.y * dir.y;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
      const std::string id = "g" + std::to_string(next_++);
      defs_ << "  <linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\"" << dir.x * lo
            << "\" y1=\"" << dir.y * lo << "\" x2=\"" << dir.x * hi << "\" y2=\"" << dir.y * hi << "\">"
            << "<stop offset=\"0\" stop-color=\"" << Hex(s.gradient->from) << "\" stop-opacity=\""
            << s.gradient->from.a << "\"/><stop offset=\"1\" stop-color=\"" << Hex(s.gradient->to)
            << "\" stop-opacity=\"" << s.gradient->to.a << "\"/></linearGradient>\n";
      fill = "fill=\"url(#" + id + ")\"";
    } else {
      fill = Paint(s.fill);
    }
    if (s.gradient || s.fill.a > 0) body_ << "   " << geometry << ' ' << fill << "/>\n";
    if (s.outlineColor && s.outlineWidth > 0) {
      // Outlines lie inside the edge: a stroke twice as wide, clipped to the shape.
      const std::string id = "c" + std::to_string(next_++);
      defs_ << "  <clipPath id=\"" << id << "\">" << geometry << "/></clipPath>\n";
      body_ << "   " << geometry << " fill=\"none\" stroke=\"" << Hex(*s.outlineColor) << '"'
            << (s.outlineColor->a < 1 ? " stroke-opacity=\"" + std::to_string(s.outlineColor->a) + '"' : "")
            << " stroke-width=\"" << 2 * s.outlineWidth << "\" clip-path=\"url(#" << id << ")\"/>\n";
    }
  }

  std::ostringstream defs_, body_;
  int next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tarvix_make_icon OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  if (!engine::SpriteLibrary::LoadDefaultSheets()) return 1;
  engine::SpriteLibrary::Add(Tile());

  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("Icon");
  auto& render = loop.System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(kPixels, kPixels));
  auto& cameraObject = scene.CreateObject("Camera");
  cameraObject.GetTransform().SetPosition({0, 0, -10});
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.SetOrthographicSize(kHalfView);
  camera.SetBackgroundColor(engine::Color::Clear());

  SvgWriter svg;
  int order = 0;
  for (const Placement& at : kPlacements) {
    const engine::SpritePtr sprite = engine::SpriteLibrary::Find(at.sprite);
    if (!sprite) {
      std::cerr << "tarvix_make_icon: no sprite named " << at.sprite << " in content/sprites\n";
      return 1;
    }
    auto& object = scene.CreateObject(at.sprite);
    object.GetTransform().SetPosition({at.position.x, at.position.y, 0});
    object.GetTransform().SetRotation(at.rotation);
    object.GetTransform().SetLocalScale({at.scale, at.scale, 1});
    auto& renderer = object.AddComponent<engine::SpriteRenderer>();
    renderer.SetSprite(sprite);
    renderer.SetSortingOrder(order++);
    svg.Add(*sprite, at);
  }

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  render.DrawFrame();
  const std::string png = (out / "tarvix-256.png").string();
  if (!render.Backend()->SaveScreenshot(png)) {
    std::cerr << "tarvix_make_icon: cannot write " << png << '\n';
    return 1;
  }
  const std::filesystem::path svgPath = out / "tarvix.svg";
  std::ofstream file(svgPath);
  file << svg.Text();
  if (!file.flush()) {
    std::cerr << "tarvix_make_icon: cannot write " << svgPath.string() << '\n';
    return 1;
  }
  std::cout << "Wrote " << png << " and " << svgPath.string() << '\n';
  return 0;
}
