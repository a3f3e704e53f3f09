// mciSendStringA: the command strings of a MIDI sequencer and the wave-audio device.
// One sequencer can be open at a time, under the alias given at "open". Its tune plays on
// the mixer's music stream (synth.cpp); the end of a "play ... notify" posts MM_MCINOTIFY to
// the callback window through the UI thread's queue.

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mm/internal.h"
#include "platform/mm/libs.h"

namespace vt::mm {

namespace {

enum class Seq { Closed, AtStart, Playing, Paused, Stopped, Ended };

struct Sequencer {
    Seq state = Seq::Closed;
    std::string alias;
    int id = 0;
    HWND notifyWnd = nullptr;  // callback window of the play still waiting for its end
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

// A play that is waiting for its end is cut short or replaced.
void Cancel(WPARAM code)
{
    HWND wnd = seq.notifyWnd;
    seq.notifyWnd = nullptr;
    seq.playGen = ++generation;
    Post(wnd, code);
}

// On the UI thread: the play with this generation has reached its end.
void Finished(unsigned gen)
{
    if (seq.state != Seq::Playing || gen != seq.playGen)
        return;
    seq.state = Seq::Ended;
    HWND wnd = seq.notifyWnd;
    seq.notifyWnd = nullptr;
    Post(wnd, MCI_NOTIFY_SUCCESSFUL);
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

// The largest tune the sequencer reads.
constexpr size_t MAX_TUNE_BYTES = 64 << 20;

MCIERROR Open(const std::string& rest, HWND callback, bool notify)
{
    // "open <path> type sequencer alias <alias>": the path is all before " type ", spaces too.
    const std::string low = Lower(rest);
    const size_t type = low.rfind(" type ");
    if (type == std::string::npos || type == 0)
        return MCIERR_MISSING_PARAMETER;
    std::string path = rest.substr(0, type);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    const auto words = Words(rest.substr(type));
    if (words.size() != 4 || Lower(words[0]) != "type" || Lower(words[1]) != "sequencer" ||
        Lower(words[2]) != "alias")
        return MCIERR_UNRECOGNIZED_KEYWORD;
    const std::string alias = Lower(words[3]);
    if (alias == "waveaudio" || alias == "sequencer")
        return MCIERR_DUPLICATE_ALIAS;
    if (seq.state != Seq::Closed)
        return MCIERR_DUPLICATE_ALIAS;
    if (!AudioOpen())
        return MCIERR_DEVICE_NOT_READY;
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
    seq.state = Seq::AtStart;
    seq.alias = alias;
    seq.id = ++lastDeviceId;
    seq.notifyWnd = nullptr;
    seq.playGen = ++generation;
    if (notify)
        Post(callback, MCI_NOTIFY_SUCCESSFUL);
    return 0;
}

MCIERROR Play(HWND callback, bool notify, bool wait)
{
    Sync();
    if (seq.notifyWnd)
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
        if (notify)
            Post(callback, MCI_NOTIFY_SUCCESSFUL);
        return 0;
    default:
        break;
    }
    seq.state = Seq::Playing;
    seq.playGen = ++generation;
    seq.notifyWnd = notify ? callback : nullptr;
    if (wait) {
        while (MusicSounding())
            Lib().SDL_Delay(5);
        Sync();
    }
    return 0;
}

}  // namespace

void CloseSequencer(bool quietly)
{
    if (seq.state == Seq::Closed)
        return;
    if (quietly)
        seq.notifyWnd = nullptr;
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
    std::string text(command);
    auto words = Words(text);
    if (words.empty())
        return MCIERR_UNRECOGNIZED_COMMAND;
    const std::string verb = Lower(words[0]);

    // Trailing flags of every command.
    bool notify = false, wait = false;
    while (words.size() > 2) {
        const std::string last = Lower(words.back());
        if (last == "notify")
            notify = true;
        else if (last == "wait")
            wait = true;
        else
            break;
        words.pop_back();
    }

    if (verb == "open") {
        size_t start = text.find_first_not_of(" \t");
        start = text.find_first_of(" \t", start);
        if (start == std::string::npos)
            return MCIERR_MISSING_PARAMETER;
        std::string rest = text.substr(start + 1);
        // The flags were taken off the words; take them off the text as well.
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
        return Open(rest, callback, notify);
    }
    if (words.size() < 2)
        return MCIERR_MISSING_PARAMETER;
    const std::string device = Lower(words[1]);
    const bool known = verb == "capability" || verb == "close" || verb == "seek" ||
                       verb == "play" || verb == "stop" || verb == "pause";
    if (!known)
        return MCIERR_UNRECOGNIZED_COMMAND;

    if (device == "waveaudio") {
        if (verb != "capability")
            return MCIERR_INVALID_DEVICE_NAME;
        if (words.size() != 4 || Lower(words[2]) != "can" || Lower(words[3]) != "play")
            return MCIERR_UNRECOGNIZED_KEYWORD;
        if (!AudioOpen())
            return MCIERR_DEVICE_NOT_READY;
        Answer(answer, answerSize, "true");
        return 0;
    }
    if (seq.state == Seq::Closed || device != seq.alias)
        return MCIERR_INVALID_DEVICE_NAME;

    MCIERROR result = 0;
    if (verb == "capability") {
        if (words.size() != 4 || Lower(words[2]) != "can" || Lower(words[3]) != "play")
            return MCIERR_UNRECOGNIZED_KEYWORD;
        // The tune and the soundfont's outline were checked when the sequencer opened, on a
        // working device; the soundfont itself loads at the first play.
        Answer(answer, answerSize, SynthUsable() ? "true" : "false");
    } else if (verb == "play") {
        if (words.size() != 2)
            return MCIERR_UNRECOGNIZED_KEYWORD;
        return Play(callback, notify, wait);
    } else if (verb == "close") {
        if (words.size() != 2)
            return MCIERR_UNRECOGNIZED_KEYWORD;
        CloseSequencer(false);
    } else if (verb == "seek") {
        if (words.size() != 4 || Lower(words[2]) != "to")
            return MCIERR_UNRECOGNIZED_KEYWORD;
        if (Lower(words[3]) != "start")
            return MCIERR_OUTOFRANGE;
        Sync();
        if (seq.notifyWnd)
            Cancel(MCI_NOTIFY_ABORTED);
        ++generation;
        SynthRewind();
        seq.state = Seq::AtStart;
    } else if (verb == "stop" || verb == "pause") {
        if (words.size() != 2)
            return MCIERR_UNRECOGNIZED_KEYWORD;
        Sync();
        if (seq.state == Seq::Playing) {
            SynthRun(false);
            seq.state = verb == "stop" ? Seq::Stopped : Seq::Paused;
        } else if (seq.state == Seq::Paused && verb == "stop") {
            seq.state = Seq::Stopped;
        }
        if (verb == "stop" && seq.notifyWnd)
            Cancel(MCI_NOTIFY_ABORTED);
    }
    if (notify)
        Post(callback, MCI_NOTIFY_SUCCESSFUL);
    return result;
}
