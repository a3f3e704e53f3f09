// What the layer's libraries share with each other, and nothing more. The windows core
// (platform/user) owns the windows; the others reach them only through this header:
//   - GDI draws on a window's surface and starts and ends its painting;
//   - the file chooser (comdlg) runs as a modal box in the layer's modal loop;
//   - drag and drop (shell) watches a window's client widget and its input state.
// Not for the program, which sees platform/winapi.h only.
//
// Every call here runs on the user-interface thread.
//
// Sources that include Qt cannot be compiled with -fexec-charset=CP932 (<chrono> holds a
// literal CP932 has no character for): give them COMPILE_OPTIONS -fexec-charset=UTF-8 with
// set_source_files_properties; their narrow literals are then UTF-8, and program texts
// cross with FromCp932 / ToCp932.
#pragma once

#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/testhook.h"
#include "platform/winapi.h"

class QWidget;

namespace vt {

// ---- Texts ----------------------------------------------------------------------------------
// Display texts cross the Qt boundary here: the program's texts are bytes of the interface's
// code page, Qt's are Unicode. File-system paths never go through these; they pass as the file system's bytes.
// A byte that is no CP932 character becomes U+FFFD; the rest of the text is kept.
QString FromCp932(const char* text);
QString FromCp932(const char* text, size_t length);
// A character CP932 cannot hold becomes "?".
std::string ToCp932(const QString& text);
// The same in the interface's code page (platform/language.h), which the program's narrow
// texts are in: CP932 with the Japanese interface, UTF-8 with any other (a byte that is no
// UTF-8 becomes U+FFFD).
QString FromAnsi(const char* text);
QString FromAnsi(const char* text, size_t length);
std::string ToAnsi(const QString& text);

// ---- A window's surface -------------------------------------------------------------------
// Every window made by CreateWindowExA draws on a surface: a QImage of Format_RGB32 in
// logical pixels, the size of its client area. Wrapped widgets (dialogs and their controls)
// have none.

// The surface of a live window, or null (dead handle, no surface).
QImage* WindowSurface(HWND hwnd);
// Drawing reached rect of the window's surface: it shows at the next turn of the event loop.
void SurfaceChanged(HWND hwnd, const QRect& rect);
// Starts a paint: what waited for WM_PAINT (*rect, empty when nothing did) and whether the
// background is to be erased (*erase), and marks the window as painted. False for a dead
// handle.
bool TakeInvalid(HWND hwnd, QRect* rect, bool* erase);

// ---- Windows as other libraries see them ---------------------------------------------------
// The widget that receives a window's input and shows its surface; null for a dead handle.
QWidget* ClientWidget(HWND hwnd);
// Whether input to the window is on (false for a dead handle, or while a modal box of the
// layer has turned its top-level window's input off).
bool InputEnabled(HWND hwnd);
// Called for every window being destroyed, after its WM_DESTROY, so that a library frees
// what it keeps for it.
void AddDestroyListener(std::function<void(HWND)> listener);

// ---- Language and fonts --------------------------------------------------------------------
// The interface language (platform/language.h): UiLanguage, UiIsJapanese.
// The layer's own words (buttons, the chooser's labels) in the interface language: the
// Japanese as given, the English through the catalogue.
inline QString SystemText(const char* japanese, const char* english)
{
    return QString::fromUtf8(UiIsJapanese() ? japanese : Tr(english));
}

// The Japanese font (IPAGothic) and the Latin one (DejaVu Sans, Greek and Cyrillic too).
// InterfaceFont is the font of the interface language's script: Japanese at japanesePixels;
// any other at latinPixels (it shows the English layout), in DejaVu Sans, or for Chinese and
// Korean in Noto Sans CJK of the region (fonts-noto-cjk), else another font fontconfig has
// for the script, else DejaVu Sans. A missing font is said once on stderr. InitFonts makes it
// the application's font; the program entry calls it, and tests that show text call it after
// making their QApplication.
QFont JapaneseFont(int pixelSize = 12);
QFont LatinFont(int pixelSize);
QFont InterfaceFont(int japanesePixels, int latinPixels);
// A menu title in the interface's script ("ゲーム(G)", "Game", "游戏(G)"), to measure its
// line height by, so that no other script's font is loaded for it.
QString InterfaceSample();
// A font by its family name. "IPAGothic" is the Japanese font; "DejaVu Sans", the English
// templates' face, is the interface's font of its script (the Latin one with Japanese).
QFont FontOfFace(const char* face, int pixelSize);
void InitFonts();
// Before the application is made (the program entry): fontconfig reads its configuration and
// its caches on a thread of its own, beside Qt's start, instead of at the first font the UI
// thread asks for. InitFonts waits for it.
void BeginFontSetup();

// The locale whose conventions (dates, sizes, file type names) Qt follows for the interface:
// Japan's for the Japanese interface, else the one that chose the language ("en_GB", "fr_CA"),
// else the language's own ("en" is the United States').
inline QLocale InterfaceLocale(const LanguageChoice& choice)
{
    if (choice.code == "ja")
        return QLocale(QLocale::Japanese, QLocale::Japan);
    return QLocale(QString::fromStdString(choice.locale.empty() ? choice.code : choice.locale));
}
inline QLocale InterfaceLocale() { return InterfaceLocale(UiChoice()); }

// ---- The modal loop --------------------------------------------------------------------------
// Every message box, dialog, popup menu and file chooser runs as one ModalSession while it is
// open: the test hook (platform/testhook.h) sees and answers it through the session.
struct ModalSession {
    test::ModalKind kind;
    HWND owner = nullptr;
    HWND hwnd = nullptr;
    HWND ownerTop = nullptr;  // the owner's top-level window, whose input is off
    QPointer<QWidget> widget;  // the box on screen
    std::string caption, captionCp932, text, textCp932;
    UINT type = 0;
    std::string templateName;
    bool open = true;
    bool answered = true;
    int result = 0;
    size_t logIndex = 0;
    int pendingLater = 0;    // Later() callbacks not run yet
    unsigned activity = 0;   // bumped by each handler turn, for the watchdog

    explicit ModalSession(test::ModalKind k) : kind(k) {}
    virtual ~ModalSession() = default;
    virtual bool Press(int) { return false; }
    virtual bool Key(int vk);  // VK_RETURN or VK_ESCAPE into the box's focus widget
    virtual bool CloseBox();
    virtual bool ChooseFile(const std::string&) { return false; }
    virtual bool ChooseCommand(UINT) { return false; }
    virtual bool Cancel() { return false; }
    virtual std::vector<test::Control> Controls() const { return {}; }
    virtual std::vector<test::MenuItem> MenuItems() const { return {}; }
    virtual std::vector<std::string> Filters() const { return {}; }
    virtual QImage Grab(int id) const;
    // Ends the box as Esc or a dismissal would, for an unanswered box.
    virtual void Abandon() = 0;
};

// Once the box is on screen, before its loop: logs it and schedules the next queued test
// handler (or the unanswered policy) to run inside the loop. A box whose owner (or own
// window) is destroyed meanwhile ends as if cancelled, as owned windows go with their owner.
void BeginModal(const std::shared_ptr<ModalSession>& session);
// After the loop: records the result and forgets the box.
void EndModal(ModalSession& session, int result);

// The Qt parent of a box owned by hwnd: the owner's top-level widget while it is on screen,
// none while it is not yet shown (the box then stands alone).
QWidget* BoxParent(HWND owner);
// Turns the owner's top-level window's input off for the life of the lock (nothing if owner
// is null).
class OwnerLock {
public:
    explicit OwnerLock(HWND owner);
    ~OwnerLock();
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

private:
    HWND owner_;
    bool locked_ = false;
};

// Dispatches posted messages, timers and paints to every window until done becomes true
// (checked after every message and every Qt event). It returns true then, or false when the
// quit message arrived first (it stays pending for the program's own GetMessageA loop; the
// box then ends as if cancelled).
bool RunModalLoop(const bool& done);

}  // namespace vt
