// mciSendStringA: the command strings of a MIDI sequencer and the wave-audio device.
// One sequencer can be open at a time, under the alias given at "open". Its tune plays on
// the mixer's music stream (synth.cpp); the end of a "play ... notify" posts MM_MCINOTIFY to
// the callback window through the UI thread's queue.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <iterator>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/mm/internal.h"
#include "platform/mm/libs.h"
#include "platform/posted.h"

namespace vt::mm {

namespace {

enum class Seq { Closed, AtStart, Playing, Paused, Stopped, Ended };

struct Sequencer {
    Seq state = Seq::Closed;
    std::string alias;
    int id = 0;
    HWND notifyWnd = nullptr;  // callback window of the play still waiting for its end
    HWND endWnd = nullptr;     // window told of the end, which may not have read it yet
    unsigned playGen = 0;      // the play whose end counts
};
Sequencer seq;
int lastDeviceId = 0;

// Bumped by every command that ends or replaces a play; the audio thread reads it.
std::atomic<unsigned> generation{0};

void Post(HWND wnd, WPARAM code)
{
    if (wnd)
        PostMessageA(wnd, MM_MCINOTIFY, code, seq.id);
}

// A command that comes after the end of a play but before its window has read the notice
// overtakes the end: the notice is taken back, as if the command had come first. Otherwise a
// stop or a pause would be followed by a notice that starts the music again.
bool TakeBackEnd()
{
    HWND wnd = std::exchange(seq.endWnd, nullptr);
    return wnd && TakeBackPosted(wnd, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, seq.id);
}

// The window waits for the end of a play, or has not read the notice of its end.
bool Waiting() { return seq.notifyWnd || seq.endWnd; }

// A play that is waiting for its end, or whose end is still unread, is cut short or replaced:
// its window is told that instead.
void Cancel(WPARAM code)
{
    HWND wnd = std::exchange(seq.notifyWnd, nullptr);
    const HWND ended = seq.endWnd;
    if (TakeBackEnd())
        wnd = ended;
    seq.playGen = ++generation;
    Post(wnd, code);
}

// On the UI thread: the play with this generation has reached its end.
void Finished(unsigned gen)
{
    if (seq.state != Seq::Playing || gen != seq.playGen)
        return;
    seq.state = Seq::Ended;
    seq.endWnd = std::exchange(seq.notifyWnd, nullptr);
    Post(seq.endWnd, MCI_NOTIFY_SUCCESSFUL);
}

}  // namespace

// On the audio thread: hand the end over to the UI thread, where the generation tells the
// end of this play from one that a later command replaced. Without a Qt application the
// next command notices the end instead (Sync).
void MusicEndReached() { RunOnUiThread(Finished, generation.load()); }

namespace {

// The music may have ended before its notice came through the queue.
void Sync()
{
    if ((seq.state == Seq::Playing || seq.state == Seq::Paused || seq.state == Seq::Stopped) &&
        SynthEnded()) {
        seq.state = Seq::Playing;
        Finished(seq.playGen);
        ++generation;
    }
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every word of a command is compared the one way: without regard to case.
bool Is(const std::string& word, const char* keyword) { return Lower(word) == keyword; }

std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            i++;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t')
            j++;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Copies text into the caller's buffer: at most size - 1 bytes, always terminated.
void Answer(LPSTR answer, UINT size, const char* text)
{
    if (!answer || size == 0)
        return;
    const size_t n = std::min<size_t>(std::strlen(text), size - 1);
    std::memcpy(answer, text, n);
    answer[n] = 0;
}

// One command string: its words with the trailing flags taken off, and the caller's
// answer buffer and callback window.
struct Command {
    std::string text;
    std::vector<std::string> words;
    bool notify = false;
    bool wait = false;
    HWND callback = nullptr;
    LPSTR answer = nullptr;
    UINT answerSize = 0;

    // The words after the verb and the device are exactly these keywords.
    bool KeywordsAre(std::initializer_list<const char*> keywords) const
    {
        if (words.size() != 2 + keywords.size())
            return false;
        size_t i = 2;
        for (const char* k : keywords)
            if (!Is(words[i++], k))
                return false;
        return true;
    }

    // The command has done what it asks: its notice, when asked for, says so.
    MCIERROR Done() const
    {
        if (notify)
            Post(callback, MCI_NOTIFY_SUCCESSFUL);
        return 0;
    }
};

// The flags every command may end with, taken off its words.
void TakeFlags(Command& c)
{
    while (c.words.size() > 2) {
        if (Is(c.words.back(), "notify"))
            c.notify = true;
        else if (Is(c.words.back(), "wait"))
            c.wait = true;
        else
            break;
        c.words.pop_back();
    }
}

// The text after the verb, with the trailing flags taken off it as well; false when there
// is none.
bool TextAfterVerb(const std::string& text, std::string& rest)
{
    size_t start = text.find_first_not_of(" \t");
    start = text.find_first_of(" \t", start);
    if (start == std::string::npos)
        return false;
    rest = text.substr(start + 1);
    for (;;) {
        const size_t end = rest.find_last_not_of(" \t");
        rest.resize(end == std::string::npos ? 0 : end + 1);
        const std::string low = Lower(rest);
        if (low.size() > 7 && low.compare(low.size() - 7, 7, " notify") == 0)
            rest.resize(rest.size() - 7);
        else if (low.size() > 5 && low.compare(low.size() - 5, 5, " wait") == 0)
            rest.resize(rest.size() - 5);
        else
            break;
    }
    return true;
}

// The largest tune the sequencer reads.
constexpr size_t MAX_TUNE_BYTES = 64 << 20;

// Reads the tune at path and hands it to the synthesizer.
MCIERROR LoadTune(const std::string& path)
{
    const SoundFile file = OpenSoundFile(path.c_str());
    if (file.kind == SoundFile::Missing)
        return MCIERR_FILE_NOT_FOUND;
    if (file.kind != SoundFile::Regular)
        return MCIERR_INVALID_FILE;
    std::vector<unsigned char> data;
    const bool read = ReadSoundFile(file.fd, MAX_TUNE_BYTES, data);
    close(file.fd);
    // The synthesizer is given only files whose chunks and events are all in place.
    std::vector<std::pair<int, int>> programs;
    const double seconds = read ? MidiLength(data.data(), data.size(), &programs) : -1;
    size_t start = 0;
    if (seconds < 0 || !SynthKeepsTime(data.data(), data.size(), start))
        return MCIERR_INVALID_FILE;
    if (!SynthOpen(data.data() + start, data.size() - start, seconds, programs))
        return MCIERR_DEVICE_NOT_READY;
    return 0;
}

// "open <path> type sequencer alias <alias>": the path is all before " type ", spaces too.
MCIERROR OnOpen(const Command& c)
{
    std::string rest;
    if (!TextAfterVerb(c.text, rest))
        return MCIERR_MISSING_PARAMETER;
    const size_t type = Lower(rest).rfind(" type ");
    if (type == std::string::npos || type == 0)
        return MCIERR_MISSING_PARAMETER;
    std::string path = rest.substr(0, type);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    const auto words = Words(rest.substr(type));
    if (words.size() != 4 || !Is(words[0], "type") || !Is(words[1], "sequencer") || !Is(words[2], "alias"))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    const std::string alias = Lower(words[3]);
    if (Is(alias, "waveaudio") || Is(alias, "sequencer"))
        return MCIERR_DUPLICATE_ALIAS;
    if (seq.state != Seq::Closed)
        return MCIERR_DUPLICATE_ALIAS;
    if (!AudioCanPlay())
        return MCIERR_DEVICE_NOT_READY;
    if (const MCIERROR failed = LoadTune(path))
        return failed;
    seq.state = Seq::AtStart;
    seq.alias = alias;
    seq.id = ++lastDeviceId;
    seq.notifyWnd = nullptr;
    seq.playGen = ++generation;
    return c.Done();
}

// "capability waveaudio can play": true whenever there is a device.
MCIERROR OnWaveAudioCapability(const Command& c)
{
    if (!c.KeywordsAre({"can", "play"}))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    if (!AudioCanPlay())
        return MCIERR_DEVICE_NOT_READY;
    Answer(c.answer, c.answerSize, "true");
    return 0;
}

// "capability <alias> can play": the tune and the soundfont's outline were checked when the
// sequencer opened, on a working device; the soundfont itself loads at the first play.
MCIERROR OnCapability(const Command& c)
{
    if (!c.KeywordsAre({"can", "play"}))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    Answer(c.answer, c.answerSize, SynthUsable() ? "true" : "false");
    return c.Done();
}

MCIERROR OnPlay(const Command& c)
{
    if (!c.KeywordsAre({}))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    // A device that went away is opened again for the play; without one the tune keeps its
    // place until a later sound finds the device back.
    AudioOpen();
    Sync();
    if (Waiting())
        Cancel(MCI_NOTIFY_SUPERSEDED);
    switch (seq.state) {
    case Seq::AtStart:
    case Seq::Paused:
    case Seq::Stopped:
        if (!SynthRun(true))
            return MCIERR_DEVICE_NOT_READY;
        break;
    case Seq::Ended:
        // Nothing is left to play: the play is complete at once.
        seq.endWnd = c.notify ? c.callback : nullptr;
        return c.Done();
    default:
        break;
    }
    seq.state = Seq::Playing;
    seq.playGen = ++generation;
    seq.notifyWnd = c.notify ? c.callback : nullptr;
    if (c.wait) {
        while (MusicSounding())
            Lib().SDL_Delay(5);
        Sync();
    }
    return 0;
}

MCIERROR OnClose(const Command& c)
{
    if (!c.KeywordsAre({}))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    CloseSequencer(false);
    return c.Done();
}

// "seek <alias> to start": the only place the sequencer seeks to.
MCIERROR OnSeek(const Command& c)
{
    if (c.words.size() != 4 || !Is(c.words[2], "to"))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    if (!Is(c.words[3], "start"))
        return MCIERR_OUTOFRANGE;
    Sync();
    if (Waiting())
        Cancel(MCI_NOTIFY_ABORTED);
    ++generation;
    SynthRewind();
    seq.state = Seq::AtStart;
    return c.Done();
}

// Stop and pause both hold the place; a stop also ends the wait for the play's end.
MCIERROR Halt(const Command& c, Seq halted)
{
    if (!c.KeywordsAre({}))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    Sync();
    if (seq.state == Seq::Playing) {
        SynthRun(false);
        seq.state = halted;
    } else if (seq.state == Seq::Paused && halted == Seq::Stopped) {
        seq.state = Seq::Stopped;
    }
    if (halted == Seq::Stopped && Waiting())
        Cancel(MCI_NOTIFY_ABORTED);
    else if (halted == Seq::Paused)
        TakeBackEnd();  // the play that resumes reports the end at once
    return c.Done();
}

MCIERROR OnStop(const Command& c) { return Halt(c, Seq::Stopped); }
MCIERROR OnPause(const Command& c) { return Halt(c, Seq::Paused); }

using Handler = MCIERROR (*)(const Command&);

// The command words: "open" names a file, every other word a device, the open sequencer's
// alias or "waveaudio" (which answers only its capability).
const struct {
    const char* verb;
    bool namesFile;
    Handler sequencer;
    Handler waveAudio;
} kCommands[] = {
    {"open", true, OnOpen, nullptr},
    {"capability", false, OnCapability, OnWaveAudioCapability},
    {"close", false, OnClose, nullptr},
    {"seek", false, OnSeek, nullptr},
    {"play", false, OnPlay, nullptr},
    {"stop", false, OnStop, nullptr},
    {"pause", false, OnPause, nullptr},
};

}  // namespace

void CloseSequencer(bool quietly)
{
    if (seq.state == Seq::Closed)
        return;
    if (quietly)
        seq.notifyWnd = seq.endWnd = nullptr;
    Cancel(MCI_NOTIFY_ABORTED);
    SynthClose();
    seq = Sequencer();
}

int MusicDeviceId() { return seq.state == Seq::Closed ? 0 : seq.id; }

}  // namespace vt::mm

using namespace vt::mm;

MCIERROR mciSendStringA(LPCSTR command, LPSTR answer, UINT answerSize, HWND callback)
{
    Answer(answer, answerSize, "");
    if (!command)
        return MCIERR_UNRECOGNIZED_COMMAND;
    Command c;
    c.text = command;
    c.words = Words(c.text);
    c.callback = callback;
    c.answer = answer;
    c.answerSize = answerSize;
    if (c.words.empty())
        return MCIERR_UNRECOGNIZED_COMMAND;
    TakeFlags(c);

    const auto* entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const auto& e) { return Is(c.words[0], e.verb); });
    if (entry != std::end(kCommands) && entry->namesFile)
        return entry->sequencer(c);
    if (c.words.size() < 2)
        return MCIERR_MISSING_PARAMETER;
    if (entry == std::end(kCommands))
        return MCIERR_UNRECOGNIZED_COMMAND;
    if (Is(c.words[1], "waveaudio"))
        return entry->waveAudio ? entry->waveAudio(c) : MCIERR_INVALID_DEVICE_NAME;
    if (seq.state == Seq::Closed || Lower(c.words[1]) != seq.alias)
        return MCIERR_INVALID_DEVICE_NAME;
    return entry->sequencer(c);
}
