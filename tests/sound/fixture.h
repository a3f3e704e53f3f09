// A fresh temporary folder (also VT_HOME), a Qt application for the audio thread's
// notices, and the layer's audio device closed again after every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/mm/internal.h"
#include "tests/sound/doubles.h"
#include "tests/sound/media.h"

class SoundFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;

    static void SetUpTestSuite() { EnsureQtApplication(); }

    void SetUp() override
    {
        char tmpl[] = "/tmp/vt-sound-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::create_directory(dir / "home");
        setenv("VT_HOME", (dir / "home").c_str(), 1);
        // Each test names its audio driver; the default is the silent one.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The font the tests know, whichever the system chose.
        vt::mm::SetSoundFont(VT_SOUNDFONT);
        doubles.Reset();
    }

    void TearDown() override
    {
        vt::mm::Shutdown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
};
