// The message queue of the one user-interface thread: posted messages, the quit message,
// paints and timers, the program's GetMessage loop and the layer's modal loops.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/user/core.h"
#include "platform/posted.h"
#include "platform/turn.h"
#include "platform/user/hooks.h"

namespace vt {
namespace {

// Merges four sources into one message stream: a locked deque of posted messages, a quit flag,
// each window's paintPending and each timer's due flag. Next alternates Take with waiting in Qt,
// whose events fill these sources; GetMessageA and RunModalLoop build on it, while PeekNext polls
// once without waiting. Only the deque has a lock and may be fed from other threads; the rest must
// stay on the interface thread. Whatever sets a flag must also wake Qt's dispatcher, or a waiting
// loop would not notice. Invalid areas lead to WM_PAINT, whereas finished drawing reaches the
// screen through SurfaceChanged.
std::mutex queueMutex;
std::deque<MSG> posted;  // guarded by queueMutex
// A flag, not a queued message: repeated quit requests collapse into one, with the last code.
bool quitPending = false;
int quitCode = 0;

// Held by pointer, because the timeout handler keeps the Timer's address. Destroying a Timer
// destroys its QTimer and so ends the ticks. As due is a flag, several periods that pass unhandled
// give one WM_TIMER.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    TIMERPROC proc;
    std::unique_ptr<QTimer> qt;
    bool due = false;
    uint64_t dueSeq = 0;
};
std::vector<std::unique_ptr<Timer>> timers;
uint64_t dueCounter = 0;
int failTimers = 0;

// The key range also takes in WM_CHAR, which lies between its ends; WM_MOUSEMOVE itself is left
// out.
bool IsButtonOrKey(UINT msg)
{
    return (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP) ||
           (msg > WM_MOUSEMOVE && msg <= WM_RBUTTONUP);
}

// Without an application any thread counts as the interface thread.
bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void Stamp(MSG* m)
{
    m->time = GetTickCount();
    // The cursor is read only on the interface thread; messages from elsewhere carry (0, 0).
    QPoint p = OnGuiThread() ? CursorPos() : QPoint();
    m->pt = POINT{p.x(), p.y()};
}

// The window must match exactly, so a parent's filter does not let its children's messages
// through. A range of 0 to 0 means every message.
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (filter && m.hwnd != filter)
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

// Takes the oldest match; messages passed over keep their place. Those without a window are never
// dropped as dead.
bool TakePosted(MSG* out, HWND filter, UINT lo, UINT hi)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    for (auto it = posted.begin(); it != posted.end();) {
        // Messages for windows that are gone vanish with them.
        if (it->hwnd && !Win(it->hwnd)) {
            it = posted.erase(it);
            continue;
        }
        if (Matches(*it, filter, lo, hi)) {
            *out = *it;
            posted.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

// Leaves paintPending set: only Validate clears it, so a procedure that does not validate is given
// WM_PAINT again.
bool TakePaint(MSG* out, HWND filter)
{
    for (HWND h : AllWindows()) {
        VtWindow* w = Win(h);
        if (!w || !w->paintPending || w->wrapped || !w->client || !w->client->isVisible())
            continue;
        if (filter && h != filter)
            continue;
        *out = MSG{h, WM_PAINT, 0, 0, 0, {}};
        Stamp(out);
        return true;
    }
    return false;
}

// Picks the timer that fell due first: of sequence numbers 7 and 5, 5 goes out. The procedure
// travels in lParam for DispatchMessageA to check.
bool TakeTimer(MSG* out, HWND filter)
{
    Timer* best = nullptr;
    for (auto& t : timers) {
        if (t->due && (!filter || t->hwnd == filter) && (!best || t->dueSeq < best->dueSeq))
            best = t.get();
    }
    if (!best)
        return false;
    // Cleared before the message is handled, so a tick during the handling counts as a new one.
    best->due = false;
    *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), 0, {}};
    Stamp(out);
    return true;
}

// In the platform's order: posted messages (input included), quit, paints, timers.
bool Take(MSG* out, HWND filter, UINT lo, UINT hi)
{
    if (TakePosted(out, filter, lo, hi))
        return true;
    // Quit ignores the window and range filters, and taking it clears the flag.
    if (quitPending) {
        quitPending = false;
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, 0, {}};
        Stamp(out);
        return true;
    }
    bool any = lo == 0 && hi == 0;
    if ((any || (WM_PAINT >= lo && WM_PAINT <= hi)) && TakePaint(out, filter))
        return true;
    if ((any || (WM_TIMER >= lo && WM_TIMER <= hi)) && TakeTimer(out, filter))
        return true;
    return false;
}

void PumpQt(bool wait)
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
}

// Waits for the next message; false when stop became true first.
// At the program's own loop (no procedure running): frees destroyed windows and what Qt
// deletes later, which no loop of ours would otherwise ever get to.
void Collect()
{
    // A running procedure further up the stack may still be using a window that would be freed
    // here.
    if (CallDepth() > 0)
        return;
    FlushDestroyed();
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives one message, or false when stop is set, the filter window is gone or there is no
// application. These are tested again after every wait, since handlers run by Qt can change them.
bool Next(MSG* out, HWND filter, UINT lo, UINT hi, const bool* stop)
{
    Collect();
    // Input Qt already holds is queued before the first Take, so it goes ahead of paints and
    // timers.
    PumpQt(false);
    for (;;) {
        // Tested before Take, so an answered box leaves the remaining messages to the outer loop.
        if (stop && *stop)
            return false;
        if (filter && !Win(filter))
            return false;  // waiting for a window that is gone
        if (Take(out, filter, lo, hi)) {
            EndTurn();  // what the last message wrote is saved before the next is handled
            return true;
        }
        if (!QCoreApplication::instance())
            return false;  // nothing could ever arrive
        EndTurn();  // and before the thread waits
        PumpQt(true);
    }
}

Timer* FindTimer(HWND hwnd, UINT_PTR id)
{
    for (auto& t : timers)
        if (t->hwnd == hwnd && t->id == id)
            return t.get();
    return nullptr;
}

}  // namespace

// Input for a disabled window is dropped here, before it reaches the queue.
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!InputEnabled(hwnd))
        return;
    if (msg == WM_MOUSEMOVE) {
        // The move waiting since the last button or key message (if any) is replaced by
        // this one, which joins the queue at its end: the pointer's latest place only.
        std::lock_guard<std::mutex> lock(queueMutex);
        // With move A, a key and move B waiting, a new move C replaces B; the scan stops at the
        // key, so A stays in its place before it. The window is not compared: a move over another
        // window is replaced as well.
        for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
            if (it->message == WM_MOUSEMOVE) {
                // Turns the reverse iterator into a forward one to the same element, which erase
                // needs.
                posted.erase(std::next(it).base());
                break;
            }
            if (IsButtonOrKey(it->message))
                break;
        }
    }
    // The lock above has been released by now; PostMessageA takes the same mutex, which is not
    // recursive.
    PostMessageA(hwnd, msg, wParam, lParam);
}

QImage* WindowSurface(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    return w ? DrawingSurface(w) : nullptr;
}

void SurfaceChanged(HWND w, const QRect& rect)
{
    QRect r = rect.intersected(QRect(QPoint(0, 0), w->surfaceSize));
    if (r.isEmpty() || !w->client)
        return;
    w->dirty = w->dirty.united(r);
    // Drawing done before the queued call runs only widens dirty, so many small changes cost one
    // repaint.
    if (w->updateQueued)
        return;
    w->updateQueued = true;
    // The handle is captured and looked up again, as the window may be destroyed before the call
    // runs.
    HWND hwnd = w;
    QMetaObject::invokeMethod(
        w->client.data(),
        [hwnd] {
            if (VtWindow* live = Win(hwnd)) {
                live->updateQueued = false;
                // Painted and flushed now, so this one turn of the loop shows it.
                if (live->client && live->client->isVisible())
                    live->client->repaint(live->dirty);
                live->dirty = QRect();
            }
        },
        Qt::QueuedConnection);
}

// Reading the area also validates it, so the same area asks for no second WM_PAINT. With nothing
// pending the rectangle is empty but the result is still true.
bool TakeInvalid(HWND hwnd, QRect* rect, bool* erase)
{
    VtWindow* w = Win(hwnd);
    if (!w)
        return false;
    *rect = w->paintPending ? w->invalid : QRect();
    *erase = w->erasePending;
    Validate(w);
    return true;
}

void Invalidate(VtWindow* w, const QRect& rect, bool erase)
{
    if (w->wrapped)
        return;
    QRect all(QPoint(0, 0), w->surfaceSize);
    // A null rectangle means the whole surface. On a 100 by 80 surface, a 20 by 20 rectangle at
    // (90, 70) is cut to 10 by 10.
    QRect r = rect.isNull() ? all : rect.intersected(all);
    // An area wholly outside is ignored, but a request for the whole window counts even when the
    // surface is empty.
    if (r.isEmpty() && !rect.isNull())
        return;
    w->invalid = w->paintPending ? w->invalid.united(r) : r;
    w->paintPending = true;
    // Once asked for, the erase stays due until Validate, even if later calls do not ask for it.
    w->erasePending = w->erasePending || erase;
    // The paint is only a flag, so a loop asleep in Qt has to be woken to find it.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        d->wakeUp();
}

void Validate(VtWindow* w)
{
    w->paintPending = false;
    w->erasePending = false;
    w->invalid = QRect();
}

void SyncSurface(VtWindow* w)
{
    if (w->wrapped || !w->client)
        return;
    const QSize size = w->client->size().expandedTo(QSize(0, 0));
    if (w->surfaceSize == size)
        return;
    // Set before DrawingSurface is called, which compares the image with this size.
    w->surfaceSize = size;
    // What was drawn is cut to the new size at once, as a smaller window loses it.
    if (!w->surface.isNull())
        DrawingSurface(w);
    Invalidate(w, QRect(), true);
}

QRgb BackgroundColour(const VtWindow* w) { return BrushColour(w->cls ? w->cls->wc.hbrBackground : nullptr); }

// Creates or resizes the image on demand. The pointer belongs to the window, and a later resize
// replaces the pixels behind it, so fetch it anew for each use.
QImage* DrawingSurface(VtWindow* w)
{
    // An empty size gives no surface and leaves the old image untouched.
    if (w->surfaceSize.isEmpty())
        return nullptr;
    if (w->surface.size() != w->surfaceSize) {
        QImage next(w->surfaceSize, QImage::Format_RGB32);
        // A failed allocation keeps the old surface and its contents.
        if (next.isNull())
            return nullptr;
        next.fill(BackgroundColour(w));
        if (!w->surface.isNull()) {
            // Only the common part is copied: going from 200 by 100 to 150 by 120 keeps 150
            // columns of 100 rows, and the 20 new rows show the background colour.
            int cw = std::min(next.width(), w->surface.width());
            int ch = std::min(next.height(), w->surface.height());
            for (int y = 0; y < ch; y++)
                std::copy_n(reinterpret_cast<const QRgb*>(w->surface.constScanLine(y)), cw,
                            reinterpret_cast<QRgb*>(next.scanLine(y)));
        }
        w->surface = next;
    }
    return &w->surface;
}

void KillWindowTimers(HWND hwnd)
{
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const std::unique_ptr<Timer>& t) { return t->hwnd == hwnd; }),
                 timers.end());
}

// The caller's flag is read by reference, as it changes inside Next or a dispatched procedure.
// False means quit; true also covers having no application.
bool RunModalLoop(const bool& done)
{
    MSG m;
    while (!done) {
        if (!Next(&m, nullptr, 0, 0, &done))
            return true;
        if (m.message == WM_QUIT) {
            // Put back so that the enclosing loops, out to the program's own, see the quit too.
            PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        DispatchMessageA(&m);
    }
    return true;
}

// Does not wait, and takes the message off its source. The turn ends even when nothing was found.
bool PeekNext(MSG* msg)
{
    Collect();
    PumpQt(false);
    bool any = Take(msg, nullptr, 0, 0);
    EndTurn();
    return any;
}

namespace test {
void FailSetTimer(int count) { failTimers = std::max(0, count); }
}  // namespace test

}  // namespace vt

using vt::Win;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    VtWindow* w = Win(hwnd);
    return w ? vt::CallProc(w, hwnd, msg, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    bool gui = vt::OnGuiThread();
    // From another thread the handle is only compared, never followed.
    if (gui && hwnd && !Win(hwnd))
        return FALSE;
    MSG m{hwnd, msg, wParam, lParam, 0, {}};
    vt::Stamp(&m);
    {
        std::lock_guard<std::mutex> lock(vt::queueMutex);
        vt::posted.push_back(m);
    }
    if (!gui) {
        // The dispatcher's instance() belongs to the calling thread, so another thread wakes the
        // interface thread by queuing an empty call on the application.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    } else if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        d->wakeUp();
    }
    return TRUE;
}

// Removes the oldest equal message, ignoring time and position; false means it was already taken
// or never posted.
bool vt::TakeBackPosted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> lock(vt::queueMutex);
    const auto it = std::find_if(vt::posted.begin(), vt::posted.end(), [&](const MSG& m) {
        return m.hwnd == hwnd && m.message == msg && m.wParam == wParam && m.lParam == lParam;
    });
    if (it == vt::posted.end())
        return false;
    vt::posted.erase(it);
    return true;
}

// The error result -1 is not zero, so a caller's loop that tests only for zero would go on after
// it.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    if (hwnd && !Win(hwnd))
        return -1;
    if (!vt::Next(msg, hwnd, filterMin, filterMax, nullptr)) {
        if (hwnd)
            return -1;  // the window went away while its messages were awaited
        // No Qt application: nothing can ever arrive, so the loop ends.
        *msg = MSG{nullptr, WM_QUIT, 0, 0, 0, {}};
        return FALSE;
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam);
    int ch = 0;
    bool shift = QGuiApplication::instance() &&
                 (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    // Virtual-key codes of letters equal their capitals: 'A' is 65, and without Shift 32 is added
    // to give 97, 'a'.
    if (vk >= 'A' && vk <= 'Z')
        ch = shift ? static_cast<int>(vk) : static_cast<int>(vk) + ('a' - 'A');
    else if ((vk >= '0' && vk <= '9') || vk == 0x20 || vk == 0x0D || vk == 0x1B || vk == 0x08 ||
             vk == 0x09)
        ch = static_cast<int>(vk);
    if (!ch)
        return FALSE;
    // Joins the end of the queue, so it is handled after messages already waiting.
    PostMessageA(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    VtWindow* w = Win(msg->hwnd);
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a live timer's own procedure is called.
        vt::Timer* t = vt::FindTimer(msg->hwnd, msg->wParam);
        if (t && reinterpret_cast<LPARAM>(t->proc) == msg->lParam) {
            t->proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
        // The tick of a killed timer is dropped. A live timer whose procedure has since changed
        // goes on to the window procedure instead.
        if (!t)
            return 0;
    }
    if (!w)
        return 0;
    return vt::CallProc(w, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    vt::quitPending = true;
    vt::quitCode = exitCode;
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        d->wakeUp();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (vt::failTimers > 0) {
        vt::failTimers--;
        return 0;
    }
    if (hwnd && !Win(hwnd))
        return 0;
    if (!QCoreApplication::instance())
        return 0;
    if (!hwnd) {
        // A thread timer gets an identifier of its own.
        static UINT_PTR next = 0x7F00;
        // The id passed in is ignored without a window; the first one given out is 0x7F01.
        id = ++next;
    }
    // A known pair of window and id is restarted with the new period and procedure instead of
    // being added twice.
    vt::Timer* t = vt::FindTimer(hwnd, id);
    if (!t) {
        auto fresh = std::make_unique<vt::Timer>();
        fresh->hwnd = hwnd;
        fresh->id = id;
        fresh->qt = std::make_unique<QTimer>();
        fresh->qt->setTimerType(Qt::PreciseTimer);
        t = fresh.get();
        // The raw pointer stays valid when the vector grows, since only the owning pointers move.
        QObject::connect(t->qt.get(), &QTimer::timeout, [t] {
            if (!t->due) {
                t->due = true;
                t->dueSeq = ++vt::dueCounter;
            }
        });
        vt::timers.push_back(std::move(fresh));
    }
    t->proc = proc;
    // A tick of the old setting not yet handled is dropped.
    t->due = false;
    // The platform's shortest period.
    t->qt->start(static_cast<int>(std::clamp<UINT>(elapse, 10, 0x7FFFFFFF)));
    // Zero would read as failure, so a window's timer with id 0 reports 1; it is still stored, and
    // killed, under 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& ts = vt::timers;
    auto it = std::find_if(ts.begin(), ts.end(), [&](const std::unique_ptr<vt::Timer>& t) {
        return t->hwnd == hwnd && t->id == id;
    });
    if (it == ts.end())
        return FALSE;
    ts.erase(it);  // its pending tick goes with it
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase)
{
    QRect r;
    // RECT excludes its right and bottom edges while QRect's corners are inclusive, hence the
    // minus one: {10, 10, 20, 20} becomes (10, 10) to (19, 19), 10 by 10.
    if (rect)
        r = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    if (!hwnd) {
        for (HWND h : vt::AllWindows())
            if (VtWindow* w = Win(h))
                vt::Invalidate(w, r, erase);
        return TRUE;
    }
    VtWindow* w = Win(hwnd);
    if (!w)
        return FALSE;
    // Must stop here: {5, 5, 5, 5} makes a null QRect, which Invalidate would take as the whole
    // window.
    if (rect && r.isEmpty())
        return TRUE;
    vt::Invalidate(w, r, erase);
    return TRUE;
}

// Calls the procedure at once, ahead of anything queued, under the same conditions as TakePaint.
// The area stays pending unless the procedure validates it.
BOOL UpdateWindow(HWND hwnd)
{
    VtWindow* w = Win(hwnd);
    if (!w)
        return FALSE;
    if (w->paintPending && !w->wrapped && w->client && w->client->isVisible())
        vt::CallProc(w, hwnd, WM_PAINT, 0, 0);
    return TRUE;
}
