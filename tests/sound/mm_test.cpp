// The multimedia layer itself: the effect channel and the sequencer's command strings.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/sound/fixture.h"

namespace {

// No window stands behind this value; the tests only compare it with the handle in the recorded
// notices.
const HWND kWindow = reinterpret_cast<HWND>(0x4242);

// Sends a command without an answer buffer and returns its error, 0 for success. The callback
// window matters only for a command that asks to notify.
MCIERROR Mci(const std::string& command, HWND callback = nullptr)
{
    return mciSendStringA(command.c_str(), nullptr, 0, callback);
}

// The buffer starts with a text of its own, so an answer that was cleared reads "" and can be told
// from a buffer that was never written.
std::string Ask(const std::string& command)
{
    char answer[64] = "untouched";
    mciSendStringA(command.c_str(), answer, sizeof answer, nullptr);
    return answer;
}

// Keeps the order of arrival, which the tests on superseded and overtaken plays compare.
std::vector<Posted> Notices()
{
    std::vector<Posted> out;
    for (const auto& m : doubles.received)
        if (m.msg == MM_MCINOTIFY)
            out.push_back(m);
    return out;
}

// Given to Pump where a test waits for the end of a tune.
bool Successful()
{
    for (const auto& m : doubles.received)
        if (m.msg == MM_MCINOTIFY && m.wParam == MCI_NOTIFY_SUCCESSFUL)
            return true;
    return false;
}

// Files that are no regular files, each under a name in dir (or a device of the system).
struct NotRegular {
    const char* what;
    // Creates the object where one is needed and returns its path. It is a plain function pointer,
    // so the lambdas below cannot capture anything.
    std::string (*make)(const std::filesystem::path& dir);
};
// Each kind upsets a plain open and read in its own way: a FIFO blocks the open until a writer
// comes, the two devices never reach an end, a directory can be opened but not read, and a socket
// cannot be opened as a file.
const NotRegular kNotRegular[] = {
    {"FIFO with no writer",
     [](const std::filesystem::path& dir) {
         const std::string path = (dir / "fifo.wav").string();
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
     }},
    {"/dev/zero", [](const std::filesystem::path&) { return std::string("/dev/zero"); }},
    {"/dev/urandom", [](const std::filesystem::path&) { return std::string("/dev/urandom"); }},
    {"directory",
     [](const std::filesystem::path& dir) {
         std::filesystem::create_directory(dir / "folder.wav");
         return (dir / "folder.wav").string();
     }},
    {"socket",
     [](const std::filesystem::path& dir) {
         const std::string path = (dir / "socket.wav").string();
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         EXPECT_LT(path.size(), sizeof addr.sun_path);
         std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         EXPECT_EQ(listen(s, 1), 0);  // listening, so that an open could wait on it
         return path;
     }},
};

// What call writes to the process's standard error.
std::string StderrOf(const std::function<void()>& call)
{
    // Swaps descriptor 2 rather than the stream, so text that a library writes straight to the
    // descriptor is caught too. The flushes before and after the call keep buffered text on its
    // own side of the swap.
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* capture = std::tmpfile();
    // The call is not run in this case, and the text returned is not empty, so a test that expects
    // silence fails instead of passing unseen.
    if (saved < 0 || !capture)
        return "(no capture)";
    dup2(fileno(capture), 2);
    // The call must not throw: descriptor 2 would stay on the temporary file.
    call();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        out.push_back(static_cast<char>(c));
    std::fclose(capture);
    return out;
}

// Runs call on a thread of its own and says whether it returned within a second. A call
// held up in open() on a FIFO is let go by opening the FIFO for writing.
bool ReturnsAtOnce(const std::string& path, const std::function<void()>& call)
{
    // The pipe signals the end of the call. No byte is written; the runner closes the write end,
    // and the hang-up wakes the poll.
    int done[2];
    if (pipe(done) != 0)
        return false;
    std::thread runner([&] {
        call();
        close(done[1]);
    });
    pollfd p{done[0], POLLIN, 0};
    // One means the pipe was closed within the second, zero that the time ran out.
    const bool returned = poll(&p, 1, 1000) == 1;
    if (!returned) {
        // O_NONBLOCK keeps this open from blocking in its turn: on a FIFO that nobody is opening
        // for reading it fails at once. Where a reader is held up, the open lets it go on, and the
        // close then gives it the end of the file.
        const int w = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            close(w);
    }
    // The thread uses locals of this function and variables of the caller by reference, so it must
    // have ended before either is left or read.
    runner.join();
    close(done[0]);
    return returned;
}

}  // namespace

using EffectChannelTest = SoundFixture;

TEST_F(EffectChannelTest, FilesThatAreNotRegularAreNotPlayableAndNeverBlock)
{
    // Three seconds of sound keep the channel in use, so that each refused file can be seen to
    // leave a.wav in its place.
    WriteWav(Path("a.wav"), 3.0);
    ASSERT_TRUE(sndPlaySoundA(Path("a.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    for (const auto& c : kNotRegular) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make(dir);
        // Starts as the wrong answer, so only a call that really returned FALSE passes.
        BOOL played = TRUE;
        EXPECT_TRUE(ReturnsAtOnce(path, [&] { played = sndPlaySoundA(path.c_str(), SND_ASYNC); }));
        EXPECT_FALSE(played);
        EXPECT_EQ(vt::mm::EffectFile(), Path("a.wav"));
    }
}

TEST_F(EffectChannelTest, NoStopFailsWhileAnEffectPlaysAndOtherwiseInterrupts)
{
    WriteWav(Path("a.wav"), 2.0);
    WriteWav(Path("b.wav"), 2.0, 660);
    ASSERT_TRUE(sndPlaySoundA(Path("a.wav").c_str(), SND_ASYNC | SND_NODEFAULT | SND_NOSTOP));
    EXPECT_TRUE(vt::mm::EffectPlaying());
    EXPECT_FALSE(sndPlaySoundA(Path("b.wav").c_str(), SND_ASYNC | SND_NODEFAULT | SND_NOSTOP));
    EXPECT_EQ(vt::mm::EffectFile(), Path("a.wav"));
    EXPECT_TRUE(sndPlaySoundA(Path("b.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_EQ(vt::mm::EffectFile(), Path("b.wav"));
    // The effect refused under SND_NOSTOP is not counted: only the first a.wav and the
    // interrupting b.wav were started.
    EXPECT_EQ(vt::mm::EffectStarts(), 2);
    // A null name stops the playing effect and counts as a success.
    EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
    EXPECT_FALSE(vt::mm::EffectPlaying());
    // With the channel free, SND_NOSTOP plays at once.
    EXPECT_TRUE(sndPlaySoundA(Path("a.wav").c_str(), SND_ASYNC | SND_NODEFAULT | SND_NOSTOP));
}

TEST_F(EffectChannelTest, UnplayableFilesFailAndLeaveThePlayingEffect)
{
    // The names all end in .wav, so the refusal has to come from the content: a MIDI tune, an
    // empty file, and a file cut after 30 of the 44 bytes that precede the samples.
    WriteWav(Path("a.wav"), 2.0);
    WriteMidi(Path("tune.wav"), 1.0);
    WriteFile(Path("empty.wav"), "");
    WriteFile(Path("cut.wav"), ReadFile(Path("a.wav")).substr(0, 30));
    ASSERT_TRUE(sndPlaySoundA(Path("a.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
    for (const char* name : {"missing.wav", "tune.wav", "empty.wav", "cut.wav"}) {
        SCOPED_TRACE(name);
        // Without SND_NODEFAULT the answer is the same: no default sound takes the place of a file
        // that cannot be played.
        for (UINT flags : {SND_ASYNC | SND_NODEFAULT, SND_ASYNC}) {
            EXPECT_FALSE(sndPlaySoundA(Path(name).c_str(), flags));
            EXPECT_EQ(vt::mm::EffectFile(), Path("a.wav"));
        }
    }
}

TEST_F(EffectChannelTest, SyncPlayReturnsWhenTheSoundHasEnded)
{
    WriteWav(Path("short.wav"), 0.15);
    EXPECT_TRUE(sndPlaySoundA(Path("short.wav").c_str(), SND_SYNC | SND_NODEFAULT));
    EXPECT_FALSE(vt::mm::EffectPlaying());
    EXPECT_EQ(vt::mm::EffectStarts(), 1);
}

TEST_F(EffectChannelTest, BackslashesSeparateFolders)
{
    std::filesystem::create_directory(dir / "sub");
    WriteWav(Path("sub/a.wav"), 1.0);
    // The folder's own part keeps its slashes, so one path holds both separators.
    const std::string windowsStyle = dir.string() + "\\sub\\a.wav";
    EXPECT_TRUE(sndPlaySoundA(windowsStyle.c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_TRUE(vt::mm::EffectPlaying());
}

using SequencerTest = SoundFixture;

TEST_F(SequencerTest, CommandsAnswerErrorsForUnknownCommandsAndAliases)
{
    WriteMidi(Path("tune.mid"), 1.0);
    // The rows run in order on one device, so each depends on those before it. The first three
    // come before the open, the second open finds the alias taken, and the last two come after the
    // close. Commands and aliases are matched without regard to case. The name waveaudio answers a
    // capability without being opened, yet cannot be played.
    const struct {
        std::string command;
        bool ok;
    } cases[] = {
        {"play vitr_mid notify", false},  // not open yet
        {"close vitr_mid", false},
        {"capability vitr_mid can play wait", false},
        {"open " + Path("tune.mid") + " type sequencer alias vitr_mid", true},
        {"open " + Path("tune.mid") + " type sequencer alias vitr_mid", false},  // taken
        {"capability vitr_mid can play wait", true},
        {"CAPABILITY VITR_MID CAN PLAY WAIT", true},
        {"capability vitr_mid can record", false},
        {"capability other can play wait", false},
        {"seek vitr_mid to start", true},
        {"seek vitr_mid to end", false},
        {"seek vitr_mid", false},
        {"play vitr_mid", true},
        {"pause vitr_mid", true},
        {"stop vitr_mid", true},
        {"rewind vitr_mid", false},
        {"", false},
        {"   ", false},
        {"play", false},
        {"capability waveaudio can play wait", true},
        {"play waveaudio", false},
        {"close vitr_mid", true},
        {"close vitr_mid", false},
        {"stop vitr_mid", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Mci(c.command) == 0, c.ok);
    }
    EXPECT_NE(mciSendStringA(nullptr, nullptr, 0, nullptr), 0u);
}

TEST_F(SequencerTest, EachErrorNamesItsCause)
{
    WriteMidi(Path("tune.mid"), 1.0);
    WriteFile(Path("text.mid"), "this is no tune at all");
    const std::string open = "open " + Path("tune.mid") + " type sequencer alias vitr_mid";
    // The order matters here too: the rows before the open with notify find no device under the
    // alias. They also fix which check comes first. A lone "rewind" is reported as a missing
    // parameter and only "rewind vitr_mid" as an unknown command, while an empty command counts as
    // unknown. The built-in name waveaudio is taken as an alias in any case of its letters.
    const struct {
        std::string command;
        MCIERROR error;
    } cases[] = {
        {"", MCIERR_UNRECOGNIZED_COMMAND},
        {"rewind", MCIERR_MISSING_PARAMETER},
        {"rewind vitr_mid", MCIERR_UNRECOGNIZED_COMMAND},
        {"play", MCIERR_MISSING_PARAMETER},
        {"open", MCIERR_MISSING_PARAMETER},
        {"open " + Path("tune.mid"), MCIERR_MISSING_PARAMETER},
        {"open " + Path("tune.mid") + " type waveaudio alias vitr_mid", MCIERR_UNRECOGNIZED_KEYWORD},
        {"open " + Path("tune.mid") + " type sequencer alias WaveAudio", MCIERR_DUPLICATE_ALIAS},
        {"open " + Path("missing.mid") + " type sequencer alias vitr_mid", MCIERR_FILE_NOT_FOUND},
        {"open " + Path("text.mid") + " type sequencer alias vitr_mid", MCIERR_INVALID_FILE},
        {"play vitr_mid", MCIERR_INVALID_DEVICE_NAME},
        {"play waveaudio", MCIERR_INVALID_DEVICE_NAME},
        {"capability waveaudio can record", MCIERR_UNRECOGNIZED_KEYWORD},
        {"capability waveaudio can play notify", 0},
        {open + " notify", 0},
        {open, MCIERR_DUPLICATE_ALIAS},
        {"stop other", MCIERR_INVALID_DEVICE_NAME},
        {"seek vitr_mid", MCIERR_UNRECOGNIZED_KEYWORD},
        {"seek vitr_mid to end", MCIERR_OUTOFRANGE},
        {"play vitr_mid now", MCIERR_UNRECOGNIZED_KEYWORD},
        {"pause vitr_mid wait", 0},
        {"Close VITR_MID Wait", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The window is passed with each command, so the word notify alone decides whether a
        // notice is sent.
        EXPECT_EQ(Mci(c.command, kWindow), c.error);
    }
    // The open asked for a notice; the wave device's capability answers without one.
    Pump(100, nullptr);
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
}

TEST_F(SequencerTest, OpenTakesThePathUpToItsTypeAndLoadsOnlyMidiFiles)
{
    std::filesystem::create_directory(dir / "my music");
    WriteMidi(Path("my music/a tune.mid"), 1.0);
    // A chosen file's name cannot change the command it is put into.
    WriteMidi(Path("my music/x type sequencer alias other notify"), 1.0);
    // A wave file under a MIDI name, a text and a bare "MThd" show that the content decides, not
    // the ending of the name.
    WriteWav(Path("wave.mid"), 1.0);
    WriteFile(Path("text.mid"), "this is no tune at all");
    WriteFile(Path("head.mid"), "MThd");
    // The last playable name holds the very words of the command. Read from the left, they would
    // end the path after "x" and open it under the alias "other"; the path has to run up to the
    // final type and alias. Quotes around a path and backslashes in it are accepted as well.
    const struct {
        std::string path;
        bool plays;
    } cases[] = {
        {Path("my music/a tune.mid"), true},
        {dir.string() + "\\my music\\a tune.mid", true},
        {"\"" + Path("my music/a tune.mid") + "\"", true},
        {Path("my music/x type sequencer alias other notify"), true},
        {Path("missing.mid"), false},
        {Path("wave.mid"), false},
        {Path("text.mid"), false},
        {Path("head.mid"), false},
        {Path("my music"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const MCIERROR r = Mci("open " + c.path + " type sequencer alias vitr_mid");
        // The command's error, the device's capability and its id have to agree: a failed open
        // leaves no device, which shows as id 0.
        EXPECT_EQ(r == 0, c.plays);
        EXPECT_EQ(Ask("capability vitr_mid can play wait") == "true", c.plays);
        EXPECT_EQ(vt::mm::MusicDeviceId() != 0, c.plays);
        // Frees the alias for the next row. After a failed open there is nothing to close, and the
        // error is ignored.
        Mci("close vitr_mid");
    }
}

TEST_F(SequencerTest, FilesThatAreNotRegularAreNotPlayableAndNeverBlock)
{
    // The device opens on this thread, as in the program: SDL frees the state it keeps for
    // each calling thread only for threads it started itself.
    Ask("capability waveaudio can play wait");
    for (const auto& c : kNotRegular) {
        SCOPED_TRACE(c.what);
        const std::string path = c.make(dir);
        // Starts as success, so the check below passes only if the open really returned an error.
        MCIERROR opened = 0;
        EXPECT_TRUE(ReturnsAtOnce(path, [&] { opened = Mci("open " + path + " type sequencer alias vitr_mid"); }));
        EXPECT_NE(opened, 0u);
        EXPECT_EQ(Ask("capability vitr_mid can play wait"), "");
        EXPECT_EQ(vt::mm::MusicDeviceId(), 0);
        Mci("close vitr_mid");
    }
}

TEST_F(SequencerTest, TunesTheSynthesizerCannotKeepTimeForAreRefusedAtOpenAndPrintNothing)
{
    WriteMidi(Path("tune.mid"), 2.0);
    const std::string tune = ReadFile(Path("tune.mid"));
    // The time division of the header: 25 or 30 frames a second and ticks a frame.
    const auto smpte = [&](unsigned char fps, unsigned char ticks) {
        // Bytes 12 and 13 hold the division, after 4 bytes of "MThd", 4 of length, 2 of format and
        // 2 of track count. A negative high byte marks frames a second: 25 is stored as -25, or
        // E7.
        std::string s = tune;
        s[12] = static_cast<char>(-fps);
        s[13] = static_cast<char>(ticks);
        return s;
    };
    // The wrapper is 20 bytes long with its two sizes left at zero, and the tune follows
    // unchanged.
    std::string riff = "RIFF" + std::string(4, '\0') + "RMIDdata" + std::string(4, '\0') + tune;
    const struct {
        const char* what;
        std::string bytes;
        bool plays;
    } cases[] = {
        {"SMPTE 25 fps", smpte(25, 40), false},
        {"SMPTE 30 fps", smpte(30, 80), false},
        {"ticks a quarter", tune, true},
        {"wrapped in RIFF", riff, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("case.mid"), c.bytes);
        // The capture spans the open, the play and the close, so a message at any of these steps
        // would fail the row.
        const std::string printed = StderrOf([&] {
            EXPECT_EQ(Mci("open " + Path("case.mid") + " type sequencer alias vitr_mid") == 0, c.plays);
            EXPECT_EQ(Ask("capability vitr_mid can play wait") == "true", c.plays);
            EXPECT_EQ(Mci("play vitr_mid") == 0, c.plays);
            // In 300 ms an accepted tune must get beyond 0.2 s, while for a refused one the place
            // must not.
            Pump(300, nullptr);
            EXPECT_EQ(vt::mm::MusicSounding(), c.plays);
            EXPECT_EQ(vt::mm::MusicSecondsPlayed() > 0.2, c.plays);
            Mci("close vitr_mid");
        });
        EXPECT_EQ(printed, "");
    }
}

TEST_F(SequencerTest, WithoutItsSoundfontTheSequencerCannotPlay)
{
    WriteMidi(Path("tune.mid"), 1.0);
    const std::string open = "open " + Path("tune.mid") + " type sequencer alias vitr_mid";
    vt::mm::SetSoundFont(Path("missing.sf2"));
    // A change of font is followed by a shutdown, so that the next command starts the layer again
    // with the new font.
    vt::mm::Shutdown();
    EXPECT_NE(Mci(open), 0u);
    EXPECT_NE(Ask("capability vitr_mid can play wait"), "true");
    EXPECT_EQ(Ask("capability waveaudio can play wait"), "true");  // effects still play
    // With the right font back, the same open succeeds: the earlier failure is not remembered past
    // a shutdown.
    vt::mm::SetSoundFont(VT_SOUNDFONT);
    vt::mm::Shutdown();
    EXPECT_EQ(Mci(open), 0u);
    EXPECT_EQ(Ask("capability vitr_mid can play wait"), "true");
}

TEST_F(SequencerTest, TheSystemsChosenFontIsPlayedWhereItIsAFileElseTheBuildsOwn)
{
    WriteFile(Path("own.sf2"), "the build's own");
    WriteFile(Path("chosen.sf2"), "the system's choice");
    std::filesystem::create_directory(dir / "folder.sf2");
    std::filesystem::create_symlink(dir / "chosen.sf2", dir / "default.sf2");
    // The target is never created, so the link itself exists but leads nowhere. A check that
    // looked at the link alone would choose it.
    std::filesystem::create_symlink(dir / "removed.sf2", dir / "dangling.sf2");
    const std::string own = Path("own.sf2");
    const struct {
        const char* name;
        std::string chosen;  // the system's General MIDI link or file, or none
        std::string played;
    } cases[] = {
        {"a link to a font", Path("default.sf2"), Path("default.sf2")},
        {"a file", Path("chosen.sf2"), Path("chosen.sf2")},
        {"a link whose font was removed", Path("dangling.sf2"), own},
        {"missing", Path("missing.sf2"), own},
        {"a folder", Path("folder.sf2"), own},
        {"none named", "", own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first name that leads to a regular file wins, and an empty name is passed over. The
        // path comes back as it was given, so a link is not replaced by its target. The content
        // plays no part: these fonts are plain text.
        EXPECT_EQ(vt::mm::FindSoundFont({c.chosen, own}), c.played);
    }
    // Where neither is there the build's own is named, so that its failure names it.
    EXPECT_EQ(vt::mm::FindSoundFont({Path("missing.sf2"), Path("gone.sf2")}), Path("gone.sf2"));
}

TEST_F(SequencerTest, ACutOrDamagedSoundfontIsRefusedAtOpenAndAWholeOnePlays)
{
    WriteMidi(Path("tune.mid"), 1.0);
    const std::string open = "open " + Path("tune.mid") + " type sequencer alias vitr_mid";
    const std::string font = ReadFile(VT_SOUNDFONT);
    const size_t pdta = font.find("pdta");
    ASSERT_NE(pdta, std::string::npos);
    std::string oddRecords = font;
    // The four letters "pdta" are followed by the four of "phdr" and then by the size, so the size
    // starts 8 bytes on. Flipping its lowest bit makes it odd, which no whole number of preset
    // records of 38 bytes can be.
    oddRecords[pdta + 8] ^= 1;  // the low byte of the phdr chunk's size
    // The destructor puts the build's font back even where an assertion leaves the test early.
    struct Restore {
        ~Restore() { vt::mm::SetSoundFont(VT_SOUNDFONT); }
    } restore;
    const struct {
        const char* name;
        std::string bytes;
        bool plays;
    } cases[] = {
        {"text", "this is no soundfont", false},
        {"header only", font.substr(0, 12), false},
        {"cut in half", font.substr(0, font.size() / 2), false},
        {"preset records cut", oddRecords, false},
        {"whole", font, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows reuse one path, so the name stays the same while the content changes. The
        // shutdown below is what makes the next open read the file again.
        WriteFile(Path("font.sf2"), c.bytes);
        vt::mm::SetSoundFont(Path("font.sf2"));
        vt::mm::Shutdown();
        EXPECT_EQ(Mci(open) == 0, c.plays);
        EXPECT_EQ(Ask("capability vitr_mid can play wait") == "true", c.plays);
        EXPECT_EQ(Mci("play vitr_mid") == 0, c.plays);
        EXPECT_EQ(vt::mm::MusicSounding(), c.plays);
        Mci("close vitr_mid");
    }
}

TEST_F(SequencerTest, AnswersAreCutToTheBufferAndAlwaysTerminated)
{
    // The size includes the terminating zero: 5 just holds "true", 4 leaves "tru", and 1 has room
    // for the zero alone.
    const struct {
        UINT size;
        std::string expect;
    } cases[] = {{64, "true"}, {5, "true"}, {4, "tru"}, {2, "t"}, {1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[8];
        // Filled with a mark, so a byte written behind the given size shows up. The bounded
        // strnlen keeps the comparison inside the buffer should the zero be missing.
        std::memset(buffer, '#', sizeof buffer);
        mciSendStringA("capability waveaudio can play wait", buffer, c.size, nullptr);
        EXPECT_EQ(std::string(buffer, strnlen(buffer, sizeof buffer)), c.expect);
        for (size_t i = std::min<size_t>(c.size, sizeof buffer); i < sizeof buffer; i++)
            EXPECT_EQ(buffer[i], '#') << "byte " << i << " written";
    }
    // With size 0 not even a terminating zero may be written, and the command still succeeds.
    char guard = '#';
    EXPECT_EQ(mciSendStringA("capability waveaudio can play wait", &guard, 0, nullptr), 0u);
    EXPECT_EQ(guard, '#');
}

TEST_F(SequencerTest, TheEndOfAPlayIsPostedFromTheUiThreadToTheCallbackWindow)
{
    WriteMidi(Path("short.mid"), 0.3);
    ASSERT_EQ(Mci("open " + Path("short.mid") + " type sequencer alias vitr_mid"), 0u);
    ASSERT_EQ(Mci("play vitr_mid notify", kWindow), 0u);
    EXPECT_TRUE(vt::mm::MusicSounding());
    // The 3 s are a limit for a tune of 0.3 s.
    Pump(3000, nullptr, Successful);
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].hwnd, kWindow);
    EXPECT_EQ(notices[0].wParam, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
    // The notice carries the device's id, by which a window procedure can tell this tune's end
    // from that of a device closed earlier.
    EXPECT_EQ(notices[0].lParam, vt::mm::MusicDeviceId());
    // The tune ends on the audio thread, but the notice must be posted from the thread that runs
    // this test.
    EXPECT_EQ(notices[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(vt::mm::MusicSounding());
    // At its end, a play has nothing left and completes at once.
    doubles.Reset();
    ASSERT_EQ(Mci("play vitr_mid notify", kWindow), 0u);
    Pump(100, nullptr, Successful);
    EXPECT_TRUE(Successful());
    EXPECT_FALSE(vt::mm::MusicSounding());
}

TEST_F(SequencerTest, OnlyTheLastPlayWithNotifyReportsItsEnd)
{
    WriteMidi(Path("short.mid"), 0.3);
    ASSERT_EQ(Mci("open " + Path("short.mid") + " type sequencer alias vitr_mid"), 0u);
    const HWND other = reinterpret_cast<HWND>(0x4343);
    // The second play takes over the notice of the first: the first window is told that it was
    // superseded, and only the second hears of the success. This fixes the order of the two.
    Mci("play vitr_mid notify", other);
    Mci("play vitr_mid notify", kWindow);
    Pump(3000, nullptr, Successful);
    auto notices = Notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].hwnd, other);
    EXPECT_EQ(notices[0].wParam, static_cast<WPARAM>(MCI_NOTIFY_SUPERSEDED));
    EXPECT_EQ(notices[1].hwnd, kWindow);
    EXPECT_EQ(notices[1].wParam, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));

    // Stopped, rewound, closed or played without notify: no success is reported.
    for (const char* after : {"stop vitr_mid", "seek vitr_mid to start", "close vitr_mid", ""}) {
        SCOPED_TRACE(after);
        doubles.Reset();
        // Closes what the section above or the previous round left open. After the round that
        // closes the tune itself this returns an error, which is ignored.
        Mci("close vitr_mid");
        ASSERT_EQ(Mci("open " + Path("short.mid") + " type sequencer alias vitr_mid"), 0u);
        // The empty row stands for a play without notify, which runs to its end undisturbed and
        // must still report nothing.
        if (*after) {
            Mci("play vitr_mid notify", kWindow);
            Mci(after);
        } else {
            Mci("play vitr_mid", kWindow);
        }
        // Longer than the 0.3 s tune, so a success sent by mistake would have time to arrive.
        Pump(400, nullptr);
        EXPECT_FALSE(Successful());
    }
}

// The synthesizer reads only the presets a tune can select: a later tune that selects other
// programs plays them, not the font's fallback.
TEST_F(SequencerTest, ALaterTuneThatSelectsOtherProgramsPlaysThem)
{
    // The flute comes back after the bass, so the third round checks a return to a program that
    // the tune before it did not select.
    const struct {
        const char* file;
        int program;
    } tunes[] = {{"flute.mid", 73}, {"bass.mid", 32}, {"flute.mid", 73}};
    for (const auto& t : tunes)
        WriteMidi(Path(t.file), 2.0, t.program);
    for (const auto& t : tunes) {
        SCOPED_TRACE(t.file);
        ASSERT_EQ(Mci("open " + Path(t.file) + " type sequencer alias vitr_mid"), 0u);
        ASSERT_EQ(Mci("play vitr_mid"), 0u);
        Pump(300, nullptr);
        EXPECT_TRUE(vt::mm::MusicSounding());
        // WriteMidi puts its program change on the first channel, so channel 0 shows what the tune
        // selected.
        EXPECT_EQ(vt::mm::MusicChannelProgram(0), t.program);
        Mci("close vitr_mid");
    }
}

// The end of a play has been posted, but the window has not read it yet when the program
// sends its next command (a stop at the end of the game, a pause as the window loses the
// user's attention): the command overtakes the end.
TEST_F(SequencerTest, ACommandBeforeTheEndIsReadOvertakesIt)
{
    WriteMidi(Path("short.mid"), 0.3);
    // Each row is a command and the complete list of results the window then reads. A stop, seek
    // or close turns the unread success into an abort. A new play first supersedes the old one and
    // then, as the tune is already at its end, reports its own success at once.
    const struct {
        const char* command;
        std::vector<WPARAM> notices;  // what the window reads afterwards
    } cases[] = {
        {"stop vitr_mid", {MCI_NOTIFY_ABORTED}},
        {"seek vitr_mid to start", {MCI_NOTIFY_ABORTED}},
        {"play vitr_mid notify", {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUCCESSFUL}},
        {"close vitr_mid", {MCI_NOTIFY_ABORTED}},
        // A pause says nothing; the play that resumes reports the end at once.
        {"pause vitr_mid", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        doubles.Reset();
        ASSERT_EQ(Mci("open " + Path("short.mid") + " type sequencer alias vitr_mid"), 0u);
        ASSERT_EQ(Mci("play vitr_mid notify", kWindow), 0u);
        // Leaves the end posted but unread, the moment that each row needs. With a plain Pump the
        // window would have read the success before the command was sent.
        ASSERT_TRUE(PumpUntilPosted(3000));
        Mci(c.command, kWindow);
        Pump(100, nullptr);
        std::vector<WPARAM> read;
        for (const auto& m : Notices())
            read.push_back(m.wParam);
        // Comparing the whole list also catches the old success arriving besides the expected
        // notices.
        EXPECT_EQ(read, c.notices);
        // A search from position 0 backwards can match only at the start, so this tests for a
        // prefix.
        if (std::string(c.command).rfind("pause", 0) == 0) {
            doubles.Reset();
            Mci("play vitr_mid notify", kWindow);
            Pump(100, nullptr, Successful);
            EXPECT_TRUE(Successful());
        }
        Mci("close vitr_mid");
    }
}

TEST_F(SequencerTest, PauseHoldsThePlaceAndPlayGoesOnFromIt)
{
    WriteMidi(Path("long.mid"), 20.0);
    ASSERT_EQ(Mci("open " + Path("long.mid") + " type sequencer alias vitr_mid"), 0u);
    Mci("play vitr_mid notify", kWindow);
    Pump(400, nullptr);
    Mci("pause vitr_mid");
    const double paused = vt::mm::MusicSecondsPlayed();
    EXPECT_GT(paused, 0.2);
    EXPECT_FALSE(vt::mm::MusicSounding());
    Pump(400, nullptr);
    // The margin is far below the 0.4 s waited, so a tune that went on in silence would exceed it.
    EXPECT_NEAR(vt::mm::MusicSecondsPlayed(), paused, 0.06);
    Mci("play vitr_mid notify", kWindow);
    Pump(300, nullptr);
    EXPECT_TRUE(vt::mm::MusicSounding());
    // The pause came at about 0.4 s. A play that began again would stand near 0.3 s by now and
    // miss the limit of about 0.55 s.
    EXPECT_GT(vt::mm::MusicSecondsPlayed(), paused + 0.15);

    // Stop holds the place as well; a rewind starts the tune again.
    Mci("stop vitr_mid");
    const double stopped = vt::mm::MusicSecondsPlayed();
    Mci("play vitr_mid");
    Pump(100, nullptr);
    EXPECT_GT(vt::mm::MusicSecondsPlayed(), stopped);
    Mci("seek vitr_mid to start");
    EXPECT_FALSE(vt::mm::MusicSounding());
    Mci("play vitr_mid");
    Pump(200, nullptr);
    // The place before the rewind was beyond paused + 0.15, and paused was above 0.2, so a play
    // that ignored the rewind would stand above 0.35 s. From the start, 200 ms of play stay below
    // it.
    EXPECT_LT(vt::mm::MusicSecondsPlayed(), 0.35);
    EXPECT_TRUE(vt::mm::MusicSounding());
    // The tune lasts 20 s and is never near its end here, so a success could only come from a
    // pause, stop or seek mistaken for one.
    for (const auto& m : Notices())
        EXPECT_NE(m.wParam, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
}
