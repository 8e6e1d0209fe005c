// A sample screen authored in JSON: it loads through the component registry,
// answers the pointer, and draws (headless) like its golden image.

#include "engine/data/loader.h"
#include "engine/data/registry.h"
#include "engine/render/render_system.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/ui/registration.h"
#include "engine/ui/selectable.h"
#include "tests/engine/ui/ui_fixture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Loads one authored screen from JSON for every test, then checks it through the pointer and
// through its pixels. SetUp prepares the sprites and the component registry before loading,
// because the scene's text refers to both. Get and CentreOf look elements up by path, and Tap
// sends a press and release and runs a frame. The drawing test renders at half size and compares
// the result with a stored PNG, or replaces that PNG when an environment variable is set.
const std::string kHere = TARVIX_SOURCE_DIR "/tests/engine/ui";

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct SampleScreen : ::testing::Test {
  engine::Loop loop;
  engine::Registry registry;
  // Built from the registry and the loop, so it is declared after them and released in TearDown
  // while both still exist.
  std::unique_ptr<engine::TemplateLibrary> library;
  engine::Scene* scene = nullptr;

  void SetUp() override {
    engine::platform::Device::SetScreenSize(1920, 1080);
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
    ASSERT_TRUE(engine::SpriteLibrary::LoadSheet(kHere + "/ui_sprites.json"));
    engine::RegisterUiComponents(registry);
    library = std::make_unique<engine::TemplateLibrary>(registry, loop);
    auto loaded = engine::LoadSceneText(*library, "tests/sample_screen.json", ReadFile(kHere + "/sample_screen.json"));
    loaded.Activate();
    // Just a pointer is kept: the loaded handle ends with SetUp, and the tests rely on the scene
    // living on without it.
    scene = &loaded.GetScene();
  }
  void TearDown() override { library.reset(); }

  template <class T>
  T& Get(const char* path) {
    engine::GameObject* o = scene->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o->GetComponent<T>();
  }
  // In screen pixels, which is what the event system takes.
  engine::Vec2 CentreOf(const char* path) { return Get<engine::RectTransform>(path).ScreenRect().Center(); }
  void Tap(engine::Vec2 at) {
    auto& events = loop.System<engine::EventSystem>();
    events.PointerDown(at);
    events.PointerUp(at);
    loop.RunFrames(1);
  }
};

TEST_F(SampleScreen, LoadsFromJsonWithItsFieldsAndReferencesAndAnswersThePointer) {
  auto& toggle = Get<engine::Toggle>("Canvas/Panel/Toggle");
  auto& slider = Get<engine::Slider>("Canvas/Panel/Slider");
  auto& button = Get<engine::Button>("Canvas/Panel/Continue");
  // A reference written in the JSON must resolve to the very component that the path finds, hence
  // the comparison of addresses.
  EXPECT_EQ(toggle.graphic.Get(), &Get<engine::Image>("Canvas/Panel/Toggle/Check"));
  EXPECT_EQ(slider.fillRect.Get(), &Get<engine::RectTransform>("Canvas/Panel/Slider/Fill"));
  EXPECT_EQ(slider.Value(), 60);
  EXPECT_EQ(Get<engine::Text>("Canvas/Panel/Title").alignment, engine::TextAlignment::UpperCenter);
  // The panel is centred: 410 + 1100 + 410 = 1920 and 160 + 760 + 160 = 1080.
  EXPECT_EQ(Get<engine::RectTransform>("Canvas/Panel").ScreenRect(), (engine::UiRect{410, 160, 1100, 760}));

  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  Tap(CentreOf("Canvas/Panel/Continue/Label"));  // the label passes the press to its button
  EXPECT_EQ(clicks, 1);
  Tap(CentreOf("Canvas/Panel/Toggle"));
  EXPECT_FALSE(toggle.IsOn());
  EXPECT_FALSE(Get<engine::Image>("Canvas/Panel/Toggle/Check").Enabled());

  const engine::UiRect track = Get<engine::RectTransform>("Canvas/Panel/Slider").ScreenRect();
  // A tap on the track sets the value from its place: a quarter of the width gives 25, whatever
  // the slider held before.
  Tap({track.x + track.width * 0.25f, track.Center().y});
  EXPECT_NEAR(slider.Value(), 25, 0.01f);

  // Bad content is refused at load, naming the field.
  engine::TemplateLibrary other(registry, loop);
  try {
    other.LoadText("bad.json", R"({"components": [{"type": "Slider", "minValue": "low"}]})");
    ADD_FAILURE() << "a string for a number loaded";
  } catch (const engine::ContentError& e) {
    // The path names the component by its index and then the field, so an author can find the
    // wrong value.
    EXPECT_EQ(e.JsonPath(), "/components/0/minValue");
  }
}

// RGBA8 pixels of a PNG, as the renderer's ReadPixels gives them; empty when unreadable.
std::vector<std::uint32_t> ReadPng(const std::string& path, int& width, int& height) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return {};
  // RGBA32 means the bytes R, G, B, A in memory on any byte order. The conversion makes a new
  // surface, so the loaded one can be freed before the result is checked.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return {};
  // Set on success alone; after a failure the caller's values are unchanged.
  width = rgba->w, height = rgba->h;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows are copied one at a time because a surface's pitch may be larger than width * 4.
    std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)],
                static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch, static_cast<std::size_t>(width) * 4);
  }
  SDL_FreeSurface(rgba);
  return pixels;
}

TEST_F(SampleScreen, DrawsLikeItsGoldenImageOnAHalfSizeScreen) {
  // Half the reference size: the canvas scales everything by 0.5.
  constexpr int kWidth = 960, kHeight = 540;
  // The scene was loaded for a 1920 x 1080 screen, so the canvas has to pick up the new size in
  // the frame below. The renderer must be given the same size.
  engine::platform::Device::SetScreenSize(kWidth, kHeight);
  auto& render = loop.System<engine::RenderSystem>();
  render.SetBackend(engine::CreateHeadlessRenderer(kWidth, kHeight));

  // A checker texture made in code, repeated across the raw image.
  std::vector<std::uint32_t> checker(8 * 8);
  // Cells are 4 x 4 pixels. Index 4 is row 0, column 4, so 0 + 1 is odd and takes the second
  // colour; index 36 is row 4, column 4, so 1 + 1 is even and takes the first.
  for (std::size_t i = 0; i < checker.size(); ++i) checker[i] = ((i / 8 / 4 + i % 8 / 4) % 2 == 0) ? 0xffe0b03fu : 0xfff8f4e8u;
  Get<engine::RawImage>("Canvas/Panel/Pattern").SetTexture(render.Backend()->CreateTexture(8, 8, checker));
  loop.RunFrames(1);

  const std::string actualPath = (std::filesystem::current_path() / "ui_sample_screen.png").string();
  ASSERT_TRUE(render.Backend()->SaveScreenshot(actualPath));
  const std::vector<std::uint32_t> actual = render.Backend()->ReadPixels();
  const std::string goldenPath = kHere + "/golden/sample_screen.png";
  // Being set is enough, whatever the value. The test then ends as skipped, since comparing an
  // image with its own copy would prove nothing.
  if (std::getenv("TARVIX_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::copy_file(actualPath, goldenPath, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "golden image written: " << goldenPath;
  }
  int width = 0, height = 0;
  const std::vector<std::uint32_t> golden = ReadPng(goldenPath, width, height);
  ASSERT_FALSE(golden.empty()) << "no golden image at " << goldenPath << " (run with TARVIX_UPDATE_GOLDEN=1)";
  ASSERT_EQ(width, kWidth);
  ASSERT_EQ(height, kHeight);
  // The loop below indexes both images by the actual one's size, so a mismatch has to stop the
  // test here.
  ASSERT_EQ(actual.size(), golden.size());

  // Font rasterisers differ a little between machines: a pixel counts as
  // different past 40 levels in a channel, and 0.1% of them may differ (the
  // slider's knob moved by a tenth of its track already differs in more).
  std::size_t differing = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Shifts of 0, 8, 16 and 24 visit all four channels, alpha included. Leaving at the first one
    // that is off counts a pixel once however many channels differ.
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((actual[i] >> shift) & 0xffu), g = static_cast<int>((golden[i] >> shift) & 0xffu);
      if (std::abs(a - g) > 40) {
        ++differing;
        break;
      }
    }
  }
  // For 960 x 540 = 518400 pixels the limit is 518.
  EXPECT_LE(differing, actual.size() / 1000) << differing << " pixels differ; see " << actualPath;
}

}  // namespace
