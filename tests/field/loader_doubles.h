// Doubles of the platform calls the pattern loader makes, for a test built entirely under
// AddressSanitizer: files through POSIX, message boxes and the file dialog recorded and
// answered, CreateDIBitmap made by the DIB decoder from the sizes the header describes (as
// the layer makes it, with no bounds of its own), and a local heap on malloc.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/winapi.h"

namespace loaderdouble {

struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

struct State {
    std::vector<std::string> log;  // "box:<text>", "create:<n>", "delete:<n>", "dialog"
    std::vector<Box> boxes;
    std::map<HBITMAP, vt::DibImage> bitmaps;  // the live ones
    int created = 0;
    int openFiles = 0;
    size_t bytesRead = 0;     // by every _lread together
    size_t largestRead = 0;   // the most one _lread asked for
    int liveLocal = 0;
    bool failCreate = false;
    // Answers of the next file dialogs: a path chosen, or nullopt for Cancel.
    std::deque<std::optional<std::string>> dialogAnswers;
    std::optional<OPENFILENAMEA> lastDialog;
    std::string lastFilter;  // the filter buffer, all 40 bytes
    std::string lastTitle;
};

extern State state;
void Reset();
// The bitmap's number in the log ("create:<n>"): 1 for the first made.
int Number(HBITMAP bitmap);

}  // namespace loaderdouble
