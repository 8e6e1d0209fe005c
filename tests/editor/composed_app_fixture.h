// The game composed as the app composes it, headless, in a data folder of its
// own: the fixture of tests that drive the editor through the real
// application. Derived fixtures call ComposedApp::SetUp first and stop on its
// failure (HasFatalFailure) before adding their own steps.

#pragma once

#include "app/application.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/loop.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/sprite.h"
#include "tests/core/persistence/temp_data_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvix_test {

struct ComposedApp : ::testing::Test {
  TempDataFolder data;
  engine::Loop loop;
  std::unique_ptr<app::Application> application;

  void SetUp() override {
    ASSERT_TRUE(engine::SpriteLibrary::LoadDefaultSheets());
    loop.System<engine::AudioSystem>().Open(std::make_unique<engine::NullAudioDevice>());
    loop.AddSystem(std::make_unique<engine::platform::PlatformSystem>());
    application = std::make_unique<app::Application>(loop);
    application->Compose();
  }
  void TearDown() override {
    application.reset();
    engine::platform::Input::Reset();
  }
};

}  // namespace tarvix_test
