// What the libraries beneath the layer say (Qt, SDL, ALSA, FluidSynth, libwayland) passes through one
// handler: the first message of each kind is written once on stderr under the program's
// name, every later one of that kind is dropped. A library that reports every event (a
// sound server gone, a note it cannot play) then says so once instead of flooding the
// terminal. Any thread may report.
#pragma once

namespace vt {

// The program's name on those lines, and Qt's and libwayland's messages routed here; before
// the application is made, so that what they say while it starts comes here too.
void RouteLibraryMessages(const char* program);

// One message of a library; kind tells apart what is said once (a level, a source).
void LibraryMessage(const char* library, const char* kind, const char* text);

// While one lives, the library's messages are dropped, whichever thread says them: a search
// for an audio device tries drivers that are not there, and the libraries (and their
// threads) report every one that fails.
class ExpectedLibraryMessages {
public:
    explicit ExpectedLibraryMessages(const char* library);
    ~ExpectedLibraryMessages();
    ExpectedLibraryMessages(const ExpectedLibraryMessages&) = delete;
    ExpectedLibraryMessages& operator=(const ExpectedLibraryMessages&) = delete;

private:
    const char* library_;
};

}  // namespace vt
