// Headless frames of every renderer kind against committed golden images,
// plus the drawing rules that single pixels show (order, hiding, clipping).
// TARVIX_UPDATE_GOLDEN=1 rewrites the goldens; look at them before committing.

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text.h"
#include "engine/scene/scene.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr int kW = 320, kH = 240;

struct Rgba {
  int r, g, b, a;
};
Rgba Unpack(std::uint32_t p) {
  return {int(p & 0xff), int((p >> 8) & 0xff), int((p >> 16) & 0xff), int(p >> 24)};
}

struct Frame : ::testing::Test {
  engine::Loop loop;
  engine::Scene& scene = loop.CreateScene("S");
  engine::RenderSystem& render = loop.System<engine::RenderSystem>();
  engine::Camera* camera = nullptr;

  void SetUp() override {
    ASSERT_TRUE(engine::SpriteLibrary::LoadSheet(TARVIX_CONTENT_DIR "/sprites/basic.json"));
    render.SetBackend(engine::CreateHeadlessRenderer(kW, kH));
    auto& cam = scene.CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 0, -10});
    camera = &cam.AddComponent<engine::Camera>();
    camera->SetOrthographicSize(3);  // 6 units high, 8 wide; 40 px per unit
    camera->SetBackgroundColor({0.1f, 0.12f, 0.16f, 1});
  }

  engine::SpriteRenderer& Sprite(const char* name, Vec3 at, Color color = Color::White()) {
    auto& go = scene.CreateObject(name);
    go.GetTransform().SetPosition(at);
    auto& sr = go.AddComponent<engine::SpriteRenderer>();
    sr.SetSprite(engine::SpriteLibrary::Find(name));
    sr.SetColor(color);
    return sr;
  }

  std::vector<std::uint32_t> Draw() {
    render.DrawFrame();
    return render.Backend()->ReadPixels();
  }
  Rgba At(const std::vector<std::uint32_t>& px, Vec2 world) {
    const Vec3 s = camera->WorldToScreenPoint({world.x, world.y, 0}, {kW, kH});
    const int x = int(s.x), y = kH - 1 - int(s.y);
    return Unpack(px.at(std::size_t(y) * kW + std::size_t(x)));
  }

  // Compares with the golden: a pixel differs when a channel is off by more
  // than 24; at most 0.5% of pixels may differ (font and filtering noise).
  void ExpectGolden(const std::string& name) {
    const std::string golden = (std::filesystem::path(TARVIX_GOLDEN_DIR) / name).string();
    const std::string actualPath = (std::filesystem::temp_directory_path() / ("actual_" + name)).string();
    ASSERT_TRUE(render.Backend()->SaveScreenshot(actualPath));
    if (const char* update = std::getenv("TARVIX_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
      std::filesystem::copy_file(actualPath, golden, std::filesystem::copy_options::overwrite_existing);
    }
    SDL_Surface* raw = IMG_Load(golden.c_str());
    ASSERT_NE(raw, nullptr) << "missing golden " << golden << " (run with TARVIX_UPDATE_GOLDEN=1)";
    SDL_Surface* g = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(g->w, kW);
    ASSERT_EQ(g->h, kH);
    const std::vector<std::uint32_t> actual = render.Backend()->ReadPixels();
    int differing = 0;
    for (int y = 0; y < kH; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(g->pixels) + y * g->pitch);
      for (int x = 0; x < kW; ++x) {
        const Rgba a = Unpack(actual[std::size_t(y) * kW + std::size_t(x)]), b = Unpack(row[x]);
        if (std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24) ++differing;
      }
    }
    SDL_FreeSurface(g);
    EXPECT_LE(differing, kW * kH / 200) << name << " differs from its golden; the frame is at " << actualPath;
  }
};

TEST_F(Frame, WorldRenderersMatchTheGolden) {
  // Ground along the bottom, tiled four times, behind everything.
  auto& ground = Sprite("Ground", {0, -1.9f, 5});
  ground.SetDrawMode(engine::SpriteDrawMode::Tiled);
  ground.SetSize({8, 1.1f});
  ground.SetSortingOrder(-1);
  Sprite("Crate", {-3, -1.4f, 0});
  auto& barrel = Sprite("Barrel", {-1.8f, -1.4f, 0});
  barrel.GetTransform().SetRotation(20);
  auto& plank = Sprite("Plank", {0.5f, 1.8f, 0});
  plank.SetFlipX(true);
  plank.GetTransform().SetLocalScale({0.8f, 1, 1});
  Sprite("Stone", {1.2f, -1.4f, 0}).SetFlipY(true);
  Sprite("Star", {3, 1.8f, 0}, {1, 1, 1, 0.8f});
  Sprite("Crosshair", {2.6f, -0.3f, 0});
  auto& bullet = Sprite("Bullet", {-0.2f, 0.2f, 0});
  bullet.SetSize({0.9f, 0.36f});

  // A laser: a line in its object's local space, turned with its object.
  auto& laser = scene.CreateObject("Laser");
  laser.GetTransform().SetPosition({-3.5f, 0.2f, 0});
  laser.GetTransform().SetRotation(15);
  auto& line = laser.AddComponent<engine::LineRenderer>();
  line.SetPositions({{0, 0, 0}, {3, 0, 0}, {3.6f, 0.8f, 0}});
  line.SetWidth(0.08f);
  line.SetColor({1, 0.2f, 0.2f, 1});

  // A mesh: a coloured fan plus a quad textured with a sprite.
  auto& meshObject = scene.CreateObject("Mesh");
  meshObject.GetTransform().SetPosition({-2.2f, 1.4f, 0});
  auto& mr = meshObject.AddComponent<engine::MeshRenderer>();
  engine::Mesh& mesh = mr.GetOwnMesh();
  mesh.vertices = {{{0, 0}, {1, 0, 0, 1}, {0, 0}},       {{1, 0}, {0, 1, 0, 1}, {0, 0}},
                   {{0.5f, 0.9f}, {0, 0, 1, 1}, {0, 0}}, {{1.2f, 0}, Color::White(), {0, 1}},
                   {{2.0f, 0.2f}, Color::White(), {1, 1}}, {{1.8f, 1.0f}, Color::White(), {1, 0}},
                   {{1.0f, 0.8f}, Color::White(), {0, 0}}};
  mesh.indices = {0, 1, 2, 3, 4, 5, 3, 5, 6};
  mesh.batches = {{0, 3, nullptr, nullptr}, {3, 6, engine::SpriteLibrary::Find("Crate"), nullptr}};

  // Particles from a seeded effect, half a second in.
  auto& fx = scene.CreateObject("Sparks");
  fx.SetActive(false);
  fx.GetTransform().SetPosition({1, 0.6f, 0});
  auto& ps = fx.AddComponent<engine::ParticleSystem>();
  ps.SetSeed(7);
  ps.Settings().bursts = {{0, 40}};
  ps.Settings().startColor = {1, 0.8f, 0.2f, 1};
  ps.Settings().gravity = 3;
  fx.SetActive(true);
  loop.RunFrames(15);

  Draw();
  ExpectGolden("world.png");
}

TEST_F(Frame, TextMatchesTheGolden) {
  engine::log::LogCapture capture;
  render.AddOverlay(0, [](engine::Renderer& r) {
    engine::TextStyle style;
    style.size = 28;
    r.DrawText("Level 12", style, {160, 230}, Color::White(), {0.5f, 1});
    style.size = 22;
    r.DrawText("Уровень пройден!", style, {160, 190}, {1, 0.85f, 0.3f, 1}, {0.5f, 1});
    style.bold = true;
    style.size = 18;
    r.DrawText("Bold Ελληνικά", style, {10, 150}, {0.5f, 0.9f, 1, 1});
    style.bold = false;
    style.size = 16;
    style.wrapWidth = 150;
    style.align = engine::TextAlign::Center;
    r.DrawText("Wrapped and centred across two lines", style, {160, 120}, Color::White(), {0.5f, 1});
    // Text under a turned map stays sharp and turned with it.
    engine::Affine2D turned;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    turned.a = c, turned.b = -s, turned.c = s, turned.d = c, turned.tx = 40, turned.ty = 20;
    r.SetTransform(turned);
    style = {};
    style.size = 20;
    r.DrawText("tilted", style, {0, 0}, {0.6f, 1, 0.6f, 1});
  });
  Draw();
  ExpectGolden("text.png");
  EXPECT_TRUE(capture.Texts(engine::log::Level::Error).empty());
  EXPECT_TRUE(capture.Texts(engine::log::Level::Warning).empty());
}

TEST_F(Frame, SortingOrderThenDepthDecideWhatIsOnTop) {
  // Same place, three squares: red is nearer (smaller z) than green, but
  // blue has a higher sorting order and wins over both.
  Sprite("Square", {0, 0, 0}, {1, 0, 0, 1});
  Sprite("Square", {0, 0, 1}, {0, 1, 0, 1});
  auto px = Draw();
  EXPECT_GT(At(px, {0, 0}).r, 200);  // nearer red over farther green, whatever the order added
  auto& blue = Sprite("Square", {0, 0, 5}, {0, 0, 1, 1});
  blue.SetSortingOrder(1);
  px = Draw();
  EXPECT_GT(At(px, {0, 0}).b, 200);
  blue.SetEnabled(false);  // a disabled renderer is hidden
  px = Draw();
  EXPECT_GT(At(px, {0, 0}).r, 200);
  EXPECT_EQ(render.DrawOrder().size(), 2u);
}

TEST_F(Frame, HiddenObjectsAndMeshesDrawNothingAndOverlaysDrawOnTop) {
  auto& mr = scene.CreateObject("Mesh").AddComponent<engine::MeshRenderer>();
  mr.GetOwnMesh().vertices = {{{-1, -1}, {0, 1, 0, 1}, {}}, {{1, -1}, {0, 1, 0, 1}, {}}, {{0, 1}, {0, 1, 0, 1}, {}}};
  mr.GetOwnMesh().indices = {0, 1, 2};
  auto px = Draw();
  EXPECT_GT(At(px, {0, 0}).g, 200);
  mr.SetEnabled(false);
  px = Draw();
  EXPECT_LT(At(px, {0, 0}).g, 60);  // background
  mr.SetEnabled(true);
  auto& line = scene.CreateObject("Line").AddComponent<engine::LineRenderer>();
  line.SetPositions({{-2, 0, 0}, {2, 0, 0}});
  line.SetWidth(0.5f);
  line.GetGameObject().SetActive(false);
  px = Draw();
  EXPECT_LT(At(px, {-1.5f, 0.1f}).r, 60);  // the line is hidden with its object: background

  // An overlay draws in screen pixels over the world, clipped where asked.
  render.AddOverlay(5, [](engine::Renderer& r) {
    r.SetClip(engine::Rect{0, 0, 160, 240});
    const Vec2 quad[4] = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    r.FillConvexPolygon(quad, {1, 0, 1, 1});
  });
  px = Draw();
  EXPECT_EQ(At(px, {-2, 0}).r, 255);  // left half: the overlay
  EXPECT_GT(At(px, {0.2f, 0}).g, 200);  // right half: the world's mesh still shows
}

TEST_F(Frame, MeshSourceOnTheSameObjectWins) {
  struct Source : engine::Component, engine::MeshSource {
    engine::Mesh mesh;
    const engine::Mesh* GetMesh() override { return &mesh; }
  };
  auto& go = scene.CreateObject("Skeleton");
  auto& source = go.AddComponent<Source>();
  source.mesh.vertices = {{{-1, -1}, {0, 0, 1, 1}, {}}, {{1, -1}, {0, 0, 1, 1}, {}}, {{0, 1}, {0, 0, 1, 1}, {}}};
  source.mesh.indices = {0, 1, 2};
  auto& mr = go.AddComponent<engine::MeshRenderer>();
  EXPECT_EQ(mr.CurrentMesh(), &source.mesh);
  go.GetTransform().SetPosition({2, 0, 0});  // vertices are in the object's local space
  auto px = Draw();
  EXPECT_GT(At(px, {2, 0}).b, 200);
  EXPECT_LT(At(px, {0, 0}).b, 60);
}

TEST_F(Frame, BadDrawCallsAreRefusedWithAnError) {
  engine::log::LogCapture capture;
  render.AddOverlay(0, [](engine::Renderer& r) {
    const engine::Vertex v[3] = {};
    const std::uint32_t bad[3] = {0, 1, 7};
    r.DrawTriangles(v, bad);
    const std::uint32_t partial[2] = {0, 1};
    r.DrawTriangles(v, partial);
    r.DrawText("\xC3\x28 broken", {}, {10, 10}, Color::White());
  });
  Draw();
  EXPECT_EQ(capture.Texts(engine::log::Level::Error).size(), 2u);
  EXPECT_EQ(capture.Texts(engine::log::Level::Warning).size(), 1u);
  EXPECT_FALSE(render.Backend()->SaveScreenshot("/nonexistent-folder/x.png"));
}

TEST(Text, MeasuresUtf8AndRefusesBrokenBytes) {
  engine::TextStyle style;
  style.size = 32;
  const Vec2 latin = engine::Fonts::MeasureText("Hello", style);
  const Vec2 cyrillic = engine::Fonts::MeasureText("Привет", style);
  EXPECT_GT(latin.x, 60);
  EXPECT_GT(cyrillic.x, 60);
  EXPECT_NEAR(latin.y, cyrillic.y, 1);
  style.size = 64;
  EXPECT_NEAR(engine::Fonts::MeasureText("Hello", style).x, 2 * latin.x, 2);  // scales with size
  style.wrapWidth = 70;
  EXPECT_GT(engine::Fonts::MeasureText("Hello Hello Hello", style).y, 2 * latin.y * 1.5f);
  EXPECT_EQ(engine::Fonts::MeasureText("", style), (Vec2{0, 0}));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    EXPECT_FALSE(engine::IsValidUtf8(bad)) << bad;
  }
  EXPECT_TRUE(engine::IsValidUtf8("Ünïcödé Привет €𝄞"));
  EXPECT_FALSE(engine::Fonts::Available("../etc/passwd"));  // a font is a name, never a path
}

TEST(Text, AFontTheContentLacksComesFromTheSystemFolder) {
  // The installed layout: a content fonts/ folder without DejaVu, and a system
  // folder (Debian's fonts-dejavu-core) that has it.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvix_fonts_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path root = pattern;
  std::filesystem::create_directories(root / "content");
  std::filesystem::create_directories(root / "system");
  std::filesystem::copy_file(TARVIX_CONTENT_DIR "/fonts/DejaVuSans.ttf", root / "system/DejaVuSans.ttf");
  const std::string folder = engine::Fonts::Folder(), systemFolder = engine::Fonts::SystemFolder();
  engine::Fonts::SetFolder((root / "content").string());
  engine::Fonts::SetSystemFolder((root / "system").string());

  EXPECT_TRUE(engine::Fonts::Available("DejaVuSans"));
  EXPECT_TRUE(engine::Fonts::Available("DejaVuSans", true));  // no bold face anywhere: synthesised
  EXPECT_FALSE(engine::Fonts::Available("Unknown"));
  engine::Fonts::SetSystemFolder("");
  EXPECT_FALSE(engine::Fonts::Available("DejaVuSans"));  // nothing is cached from the old folder

  engine::Fonts::SetFolder(folder);
  engine::Fonts::SetSystemFolder(systemFolder);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  EXPECT_TRUE(engine::Fonts::Available("DejaVuSans"));
}

TEST_F(Frame, ASlicedSlabKeepsItsRimWhenStretched) {
  // A white slab with a black rim 0.1 wide, drawn five times taller than wide
  // (40 px per unit). Stretched plainly its top rim would be 0.5 units thick;
  // sliced, every rim stays 0.1.
  ASSERT_TRUE(engine::SpriteLibrary::LoadSheetText(
      R"({"sprites": {"Slab": {"size": [1, 1], "slice": [0.25, 0.25, 0.25, 0.25], "shapes": [
           {"type": "rect", "size": [1, 1], "fill": "#ffffff", "outline": {"color": "#000000", "width": 0.1}}]},
         "Stretched": {"size": [1, 1], "shapes": [
           {"type": "rect", "size": [1, 1], "fill": "#ffffff", "outline": {"color": "#000000", "width": 0.1}}]}}})",
      "slab.json"));
  Sprite("Slab", {-1, 0, 0}).SetSize({1, 5});
  Sprite("Stretched", {1.5f, 0, 0}).SetSize({1, 5});
  const auto px = Draw();
  for (float x : {-1.0f, 1.5f}) {
    EXPECT_LT(At(px, {x, 2.47f}).r, 60) << x;  // the top rim itself, either way
  }
  EXPECT_GT(At(px, {-1, 2.3f}).r, 200);   // 0.2 below the top: inside the sliced slab
  EXPECT_LT(At(px, {1.5f, 2.3f}).r, 60);  // but still in the stretched rim
  EXPECT_LT(At(px, {-1.46f, 0}).r, 60);   // side rims are 0.1 on both
  EXPECT_GT(At(px, {-1.3f, 0}).r, 200);
  EXPECT_GT(At(px, {-1, 0}).r, 200);      // the stretched middle is the slab's fill
}

}  // namespace
