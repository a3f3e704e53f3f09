/*
 * Records the window calls of the sound code in one shared object and plays the message loop for
 * it. PostMessageA queues a message from whichever thread calls it; Pump later moves it to the
 * received list and hands it to the window procedure, unless TakeBackPosted has removed it first.
 * The lock guards that queue between threads. A test sets the dialog's answer in choose before the
 * code under test asks for a file.
 */
#include "tests/sound/doubles.h"

#include <QCoreApplication>
#include <chrono>
#include <cstring>

#include "platform/posted.h"

Doubles doubles;

void Doubles::Reset()
{
    std::lock_guard<std::mutex> g(lock);
    queue.clear();
    received.clear();
    menuCalls.clear();
    ofn = {};
    filterBytes.clear();
    title.clear();
    initialFile.clear();
    dialogCalls = 0;
    choose = nullptr;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> g(doubles.lock);
    doubles.queue.push_back({hwnd, msg, wParam, lParam, std::this_thread::get_id()});
    return TRUE;
}

// Removes only the oldest message that matches in all four values. One that Pump has already
// swapped out is not found, and the answer is false.
bool vt::TakeBackPosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> g(doubles.lock);
    for (auto it = doubles.queue.begin(); it != doubles.queue.end(); ++it)
        if (it->hwnd == hwnd && it->msg == msg && it->wParam == wParam && it->lParam == lParam) {
            doubles.queue.erase(it);
            return true;
        }
    return false;
}

// The menus' owner (state/menus.cpp) comes whole; the sound code asks it for greying only.
DWORD CheckMenuItem(HMENU, UINT, UINT) { return 0; }
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags)
{
    doubles.menuCalls.push_back({menu, id, flags});
    return TRUE;
}

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn)
{
    doubles.dialogCalls++;
    doubles.ofn = *ofn;
    const char* f = ofn->lpstrFilter;
    if (f) {
        // The filter is a list of zero-terminated strings closed by an empty one, so a single zero
        // does not end it. For "a", "b" the scan stops at n = 3, and n + 2 = 5 bytes are kept,
        // both final zeros included.
        size_t n = 0;
        while (f[n] || f[n + 1])
            n++;
        doubles.filterBytes.assign(f, n + 2);
    }
    doubles.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    // Copied before the chosen path overwrites the same buffer.
    doubles.initialFile = ofn->lpstrFile ? ofn->lpstrFile : "";
    if (!doubles.choose)
        return FALSE;
    std::strncpy(ofn->lpstrFile, doubles.choose, ofn->nMaxFile - 1);
    // strncpy writes no terminator when the path fills the space it is given.
    ofn->lpstrFile[ofn->nMaxFile - 1] = 0;
    return TRUE;
}

void EnsureQtApplication()
{
    // Qt keeps references to argc and argv for the life of the application, hence the statics.
    static int argc = 1;
    static char name[] = "test_sound";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

void Pump(int ms, WNDPROC proc, bool (*stop)())
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        std::vector<Posted> batch;
        {
            std::lock_guard<std::mutex> g(doubles.lock);
            // Messages are dispatched after the lock is released, since proc may post again and
            // std::mutex cannot be locked twice by one thread. What it posts waits for the next
            // round.
            batch.swap(doubles.queue);
        }
        for (const auto& m : batch) {
            doubles.received.push_back(m);
            if (proc)
                proc(m.hwnd, m.msg, m.wParam, m.lParam);
        }
        if (stop && stop())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool PumpUntilPosted(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        {
            std::lock_guard<std::mutex> g(doubles.lock);
            if (!doubles.queue.empty())
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
