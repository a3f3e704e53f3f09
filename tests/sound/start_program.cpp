// A program that starts as the game does: its audio device looked for from its first moment,
// the frame's two device tests asked before any window shows, then a window painted. It
// says on stdout, a line each, what the tests answered and which sound libraries were in the
// process at each point, then whether the device opened, an effect played and whether it has
// any child process left.
#include <dlfcn.h>
#include <errno.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "platform/audiodevice.h"
#include "platform/mm/internal.h"
#include "platform/winapi.h"

namespace {

bool Loaded(const char* soname)
{
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The sound libraries in the process now.
std::string SoundLibsIn()
{
    std::string in;
    for (const char* soname : {VT_SDL2_SONAME, VT_SDL2_MIXER_SONAME, VT_FLUIDSYNTH_SONAME})
        if (Loaded(soname))
            in += std::string(in.empty() ? "" : " ") + soname;
    return in.empty() ? "none" : in;
}

void Say(const char* what, const std::string& text) { std::printf("%s: %s\n", what, text.c_str()); }

}  // namespace

int main(int argc, char** argv)
{
    vt::mm::StartAudioDevice();
    QApplication app(argc, argv);
    Say("before the tests", SoundLibsIn());

    char wave[8] = "";
    mciSendStringA("capability waveaudio can play wait", wave, sizeof wave, nullptr);
    Say("wave", wave);
    const std::string open = "open " VT_DATA "PAPYRUS.MID type sequencer alias tune";
    char music[296] = "";
    mciSendStringA(open.c_str(), nullptr, 0, nullptr);
    mciSendStringA("capability tune can play wait", music, sizeof music, nullptr);
    Say("music", music);
    Say("at the frame", SoundLibsIn());

    QWidget window;
    window.resize(64, 64);
    window.show();
    // The libraries are given 10 s to come after the first frame, a second where none will.
    const int patience = wave[0] ? 10000 : 1000;
    QElapsedTimer waited;
    waited.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (Loaded(VT_SDL2_MIXER_SONAME) || waited.elapsed() > patience)
            app.quit();
    });
    check.start(20);
    app.exec();
    Say("after the frame", SoundLibsIn());

    Say("open", vt::mm::AudioOpen() ? "yes" : "no");
    Say("effect", sndPlaySoundA(VT_DATA "VT_START.WAV", SND_ASYNC | SND_NODEFAULT) ? "plays" : "silent");
    mciSendStringA("close tune", nullptr, 0, nullptr);
    // Nothing was started beside the program, or all of it has been waited for.
    const pid_t left = waitpid(-1, nullptr, WNOHANG);
    Say("children", left < 0 && errno == ECHILD ? "none" : "left over");
    std::fflush(stdout);
    return 0;
}
