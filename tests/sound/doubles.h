// Recording stand-ins for the window calls the sound code makes (posting and taking back,
// menus, the file dialog), and a small queue pump that plays the frame window's part.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winapi.h"

struct Posted {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

struct MenuCall {
    HMENU menu;
    UINT id;
    UINT flags;
};

struct Doubles {
    std::mutex lock;
    std::vector<Posted> queue;     // posted, not yet pumped
    std::vector<Posted> received;  // every posted message the pump dispatched
    std::vector<MenuCall> menuCalls;

    // GetOpenFileNameA: the structure it was given, and what the "user" does.
    OPENFILENAMEA ofn{};
    std::string filterBytes;  // the filter up to its double zero
    std::string title;
    std::string initialFile;
    int dialogCalls = 0;
    const char* choose = nullptr;  // the path the user picks; null: cancel

    void Reset();
};
extern Doubles doubles;

// Makes the process's Qt application once; the audio thread's notices run through it.
void EnsureQtApplication();

// Runs Qt's queued calls and dispatches posted messages to proc for ms milliseconds, or
// until stop() is true.
void Pump(int ms, WNDPROC proc, bool (*stop)() = nullptr);
// Runs Qt's queued calls only, until a message waits in the queue, unread (false after ms).
bool PumpUntilPosted(int ms);
