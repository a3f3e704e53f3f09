/*
 * Replaces the window-system calls of the shell with functions that work on one shared record,
 * fake, and show nothing on screen. Calls that matter to the tests add a line to fake.log, while
 * menu marks, rectangles and dialog texts are kept as state that later calls and the tests read
 * back. Messages for the frame go straight into FRAMEWNDPROC, inside the call that causes them, so
 * whatever the frame does in answer is logged after the entry of that call. A test calls ResetApp
 * first, which restores both app and fake, and then changes the fields it needs.
 */
#include "tests/shell/fakewin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "shell/frame.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "store/hiscore.h"

FakeWin fake;

// The handles are just distinct numbers to compare; nothing lies behind them, so they must not be
// dereferenced.
HWND FakeFrame() { return reinterpret_cast<HWND>(0x100); }
HWND FakeField() { return reinterpret_cast<HWND>(0x200); }
HMENU FakeMainMenu() { return reinterpret_cast<HMENU>(0x300); }
HMENU FakePopupMenu() { return reinterpret_cast<HMENU>(0x400); }

namespace {
// Lower case and without padding, so 12 becomes 0xc. The expected strings in the tests depend on
// this form.
std::string Hex(UINT_PTR v)
{
    char b[32];
    snprintf(b, sizeof b, "0x%lx", (unsigned long)v);
    return b;
}
std::string Name(HWND h)
{
    if (h == FakeFrame())
        return "frame";
    if (h == FakeField())
        return "field";
    return h ? Hex((UINT_PTR)h) : "null";
}
std::string Name(HMENU m) { return m == FakeMainMenu() ? "bar" : m == FakePopupMenu() ? "popup" : "?"; }
}  // namespace

// Assigning a new object brings back the defaults of the header, so anything a test set before the
// reset is lost.
void FakeWin::reset() { *this = FakeWin(); }

bool FakeWin::isChecked(HMENU menu, UINT id) const
{
    // An item that CheckMenuItem never touched counts as unchecked here.
    auto it = checked.find({menu, id});
    return it != checked.end() && (it->second & MF_CHECKED);
}
bool FakeWin::isGrayed(HMENU menu, UINT id) const
{
    auto it = grayed.find({menu, id});
    return it != grayed.end() && (it->second & MF_GRAYED);
}
// rfind with position 0 matches only at the start of an entry, so a prefix found further inside
// does not count.
std::vector<std::string> FakeWin::only(std::initializer_list<const char*> prefixes) const
{
    std::vector<std::string> out;
    for (const auto& e : log)
        for (const char* p : prefixes)
            if (e.rfind(p, 0) == 0) {
                out.push_back(e);
                // An entry that fits several prefixes is still returned once.
                break;
            }
    return out;
}
bool FakeWin::contains(const std::string& entry) const
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

const char* SettingName(Setting s)
{
    switch (s) {
    case Setting::PositionX: return "PositionX";
    case Setting::PositionY: return "PositionY";
    case Setting::Expand: return "Expand";
    case Setting::TopMost: return "TopMost";
    case Setting::Level: return "Level";
    case Setting::Mode: return "Mode";
    case Setting::Hint: return "Hint";
    case Setting::WaveSound: return "WaveSound";
    case Setting::MidiSound: return "MidiSound";
    case Setting::BitmapFile1: return "BitmapFile1";
    case Setting::MidiFile1: return "MidiFile1";
    }
    // Reached by a value that has no case above; a new setting would show up in the log as "?".
    return "?";
}

void ResetApp()
{
    app = AppState{};
    app.hInstance = reinterpret_cast<HINSTANCE>(0x10);
    app.hFrameWnd = FakeFrame();
    app.hFieldWnd = FakeField();
    app.hMainMenu = FakeMainMenu();
    app.hPopupMenu = FakePopupMenu();
    app.level = 0;
    app.levelColours = 5;
    app.levelRows = 9;
    app.levelCols = 12;
    app.cellSize = 32;
    app.expandSize = 64;
    app.menuHeight = 20;
    app.windowX = 100;
    app.windowY = 50;
    app.newRank = -1;
    app.lastEffect = -1;
    strcpy(app.appTitle, "Vitrel");
    // The reset has to come before the rectangles are set, because it clears them and restores the
    // metrics used in the next lines.
    fake.reset();
    // With the default metrics the window is 448 + 6 = 454 wide and 320 + 6 + 23 + 20 = 369 high,
    // so the frame ends at (554, 419).
    int ww = 448 + 2 * fake.border, wh = 320 + 2 * fake.border + fake.caption + fake.menuBar;
    fake.frame = {100, 50, 100 + ww, 50 + wh};
    fake.field = {0, 0, 448, 320};
}

// ---- window system ----
BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (hwnd == FakeFrame())
        fake.title.assign(text);
    fake.log.push_back("SetWindowText(" + Name(hwnd) + ")");
    return TRUE;
}
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags)
{
    // The last call for an item wins, and the flags are kept whole, so a missing key still means
    // that the item was never set.
    fake.checked[{menu, id}] = flags;
    return 0;
}
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags)
{
    fake.grayed[{menu, id}] = flags;
    return TRUE;
}
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Logged before the frame handles it, so the message stands ahead of the calls it leads to, as
    // the Exit row expects.
    fake.log.push_back("Send(" + Name(hwnd) + "," + Hex(msg) + "," + Hex(wParam) + "," + Hex(lParam) + ")");
    if (hwnd == FakeFrame())
        return FRAMEWNDPROC(hwnd, msg, wParam, lParam);
    // Lets a test choose the field's answer to the question whether the program may end; other
    // messages to the field get 0.
    if (hwnd == FakeField() && msg == WM_QUERYENDSESSION)
        return fake.queryEndAnswer;
    return 0;
}
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    fake.log.push_back("DefWindowProc(" + Name(hwnd) + "," + Hex(msg) + ")");
    return 0;
}
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return fake.screenWidth;
    case SM_CYSCREEN: return fake.screenHeight;
    case SM_CYCAPTION: return fake.caption;
    // Stays at 20 even when a test raises fake.menuBar, which is how a menu bar wrapped onto more
    // lines is played: the metric gives one line, the client area loses the full height.
    case SM_CYMENU: return 20;
    default: return 0;
    }
}
BOOL GetWindowRect(HWND hwnd, LPRECT r)
{
    *r = fake.frame;
    return TRUE;
}
BOOL GetClientRect(HWND hwnd, LPRECT r)
{
    if (hwnd == FakeField()) {
        *r = fake.field;
        return TRUE;
    }
    // Takes the border, title and menu bar off the window again: 454 - 6 = 448 and 369 - 6 - 23 -
    // 20 = 320. A frame smaller than its own edges gives 0 and not a negative size.
    int w = fake.frame.right - fake.frame.left - 2 * fake.border;
    int h = fake.frame.bottom - fake.frame.top - 2 * fake.border - fake.caption - fake.menuBar;
    *r = {0, 0, std::max(w, 0), std::max(h, 0)};
    return TRUE;
}
// The reverse of GetClientRect, with the same metrics. A client area of (0, 0, 448, 320) with a
// menu becomes (-3, -46, 451, 323), which is 454 by 369.
BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL menu)
{
    r->left -= fake.border;
    r->right += fake.border;
    r->top -= fake.border + fake.caption + (menu ? fake.menuBar : 0);
    r->bottom += fake.border;
    return TRUE;
}
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL)
{
    fake.log.push_back("MoveWindow(" + Name(hwnd) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                       std::to_string(w) + "," + std::to_string(h) + ")");
    if (hwnd == FakeField()) {
        // The field is kept as a client rectangle, so its position is dropped and can be checked
        // only in the log.
        fake.field = {0, 0, w, h};
        return TRUE;
    }
    if (hwnd == FakeFrame()) {
        // Stored before the messages below are sent, so that handlers asking for the rectangle
        // already see the new one.
        fake.frame = {x, y, x + w, y + h};
        if (fake.sendSizeOnMove) {
            RECT c;
            GetClientRect(hwnd, &c);
            // The size message carries the client size and not the window size, and it comes
            // before the move message. Both run before MoveWindow returns.
            FRAMEWNDPROC(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
            FRAMEWNDPROC(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
        }
    }
    return TRUE;
}
// Only the z-order and the flags are recorded; the position and size are ignored and the frame's
// rectangle does not change.
BOOL SetWindowPos(HWND hwnd, HWND after, int, int, int, int, UINT flags)
{
    fake.log.push_back("SetWindowPos(" + Name(hwnd) + "," +
                       (after == HWND_TOPMOST ? "TOPMOST" : after == HWND_NOTOPMOST ? "NOTOPMOST" : "?") +
                       "," + Hex(flags) + ")");
    return TRUE;
}
BOOL IsIconic(HWND) { return fake.iconic; }
BOOL IsWindow(HWND hwnd) { return hwnd == FakeFrame() ? fake.frameAlive : hwnd != nullptr; }
BOOL DestroyWindow(HWND hwnd)
{
    fake.log.push_back("DestroyWindow(" + Name(hwnd) + ")");
    if (hwnd == FakeFrame()) {
        // Cleared before WM_DESTROY is handled, so IsWindow already gives false for the frame
        // during that message and afterwards.
        fake.frameAlive = false;
        FRAMEWNDPROC(hwnd, WM_DESTROY, 0, 0);
    }
    return TRUE;
}
void PostQuitMessage(int code) { fake.log.push_back("PostQuitMessage(" + std::to_string(code) + ")"); }
HWND CreateWindowExA(DWORD, LPCSTR cls, LPCSTR, DWORD style, int x, int y, int w, int h, HWND parent,
                     HMENU, HINSTANCE, LPVOID)
{
    fake.log.push_back(std::string("CreateWindow(") + cls + "," + Hex(style) + "," + std::to_string(x) + "," +
                       std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) + "," +
                       Name(parent) + ")");
    if (std::string(cls) == "VT_FIELD") {
        // Set before the call returns, so the field's handle is known even if the frame is
        // destroyed in the lines below.
        app.hFieldWnd = FakeField();
        if (fake.fieldClosesFrame)
            DestroyWindow(FakeFrame());
        return FakeField();
    }
    // The frame: its creation handling runs inside this call.
    FRAMEWNDPROC(FakeFrame(), WM_CREATE, 0, 0);
    return FakeFrame();
}
MCIERROR mciSendStringA(LPCSTR command, LPSTR answer, UINT size, HWND)
{
    fake.log.push_back(std::string("mci(") + command + "," + std::to_string(size) + ")");
    // The answer is cut to the caller's buffer; a command sent without a buffer gets only the
    // result code.
    if (answer && size)
        snprintf(answer, size, "%s", fake.mciAnswer.c_str());
    return fake.mciResult;
}
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    fake.log.push_back("MessageBox(" + Name(owner) + "," + caption + "," + Hex(type) + ")");
    return IDOK;
}
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR name, HWND owner, DLGPROC proc, LPARAM)
{
    // The dialog is not run. The procedure is recognised by its address, and the test sees which
    // one was passed with which template.
    const char* p = proc == HISCOREWNDPROC ? "HISCOREWNDPROC"
                    : proc == HELPWNDPROC  ? "HELPWNDPROC"
                    : proc == VERSIONWNDPROC ? "VERSIONWNDPROC" : "?";
    fake.log.push_back(std::string("DialogBox(") + name + "," + Name(owner) + "," + p + ")");
    return 0;
}
#ifdef VT_BUILD16
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE)
{
    fake.log.push_back("MakeProcInstance");
    // The instance is the procedure's own address, so the two compare equal.
    return proc;
}
void FreeProcInstance(FARPROC) { fake.log.push_back("FreeProcInstance"); }
int DialogBox(HINSTANCE, LPCSTR name, HWND owner, FARPROC proc)
{
    // Compared with the instances in app and not with the procedures, so a raw procedure that is
    // not stored there shows up as "?".
    const char* p = proc == app.procHiscore ? "procHiscore"
                    : proc == app.procHelp  ? "procHelp"
                    : proc == app.procVersion ? "procVersion" : "?";
    fake.log.push_back(std::string("DialogBox(") + name + "," + Name(owner) + "," + p + ")");
    return 0;
}
#endif

// ---- the program entry's calls ----
WORD RegisterClassA(const WNDCLASSA* wc)
{
    fake.log.push_back(std::string("RegisterClass(") + wc->lpszClassName + "," + Hex(wc->style) + "," +
                       std::to_string(wc->cbWndExtra) + "," + Hex((UINT_PTR)wc->hbrBackground) + ")");
    return 1;
}
HMENU LoadMenuA(HINSTANCE, LPCSTR name)
{
    fake.log.push_back(std::string("LoadMenu(") + name + ")");
    // Any name other than VT_MENU gets the popup menu.
    return std::string(name) == "VT_MENU" ? FakeMainMenu() : FakePopupMenu();
}
HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    fake.log.push_back(std::string("LoadAccelerators(") + name + ")");
    return reinterpret_cast<HACCEL>(0x500);
}
HICON LoadIconA(HINSTANCE, LPCSTR) { return nullptr; }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return nullptr; }
BOOL ShowWindow(HWND hwnd, int cmd)
{
    fake.log.push_back("ShowWindow(" + Name(hwnd) + "," + std::to_string(cmd) + ")");
    return TRUE;
}
BOOL UpdateWindow(HWND) { return TRUE; }
BOOL GetMessageA(LPMSG msg, HWND, UINT, UINT)
{
    *msg = MSG{};
    // The first message is already the quit message, and FALSE ends a message loop at once, so the
    // program entry runs through to its clean-up.
    msg->message = WM_QUIT;
    return FALSE;
}
int TranslateAcceleratorA(HWND, HACCEL, LPMSG) { return 0; }
BOOL TranslateMessage(const MSG*) { return FALSE; }
LRESULT DispatchMessageA(const MSG*) { return 0; }
BOOL DestroyMenu(HMENU menu)
{
    fake.log.push_back("DestroyMenu(" + Name(menu) + ")");
    return TRUE;
}


BOOL SetDlgItemTextA(HWND, int id, LPCSTR text)
{
    // Keyed by control id alone, so a second text for the same control replaces the first.
    fake.items[id] = text;
    return TRUE;
}
BOOL EndDialog(HWND, INT_PTR result)
{
    fake.log.push_back("EndDialog(" + std::to_string(result) + ")");
    return TRUE;
}
