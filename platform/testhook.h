// Test hook of the layer: tests answer the program's modal boxes in-process, without a
// person at the screen.
//
// Every modal of the layer (message box, dialog from a template, popup menu, file chooser)
// announces itself here once it is on screen and its loop runs. If a handler is queued
// with OnNextModal, the first one is taken off the queue and called, inside the modal's
// loop (timers and posted messages keep being dispatched around it), with a Modal that
// describes the box and can act on it:
//
//   vt::test::OnNextModal([](const vt::test::Modal& m) {
//       EXPECT_EQ(m.Text(), "ファイルがオープンできません。");
//       m.Press(IDOK);
//   });
//   LoadPattern(hdc);                     // returns once the box has been answered
//
// A handler that does not end the box leaves it open: the box waits for a later action,
// e.g. one scheduled with Later() or taken from CurrentModal() in a timer. A box opened
// from inside a handler (a confirmation asked by a dialog's button) takes the next queued
// handler, so queue the handlers in the order the boxes appear.
//
// With no handler queued, a box waits for the user, as in the program. Under the
// offscreen platform (QT_QPA_PLATFORM=offscreen, where nobody can answer) it is cancelled
// at once instead and logged as unanswered, so a forgotten handler fails a test rather than
// hanging it; there a box that a handler left open with no Later() pending is cancelled
// after 5 seconds too (a failed assertion inside a handler must not hang the test).
// SetUnanswered() chooses either behaviour explicitly.
//
// A Modal is a small handle on the box: copy it (capture it by value) to keep it beyond the
// handler's call; its actions do nothing once the box has closed.
//
// ModalLog() records every box shown, in order, with its answer, so a test can assert the
// whole sequence of messages a path produced.
//
// Texts are given in UTF-8 (as shown) and in CP932 bytes (as the program passed them).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi.h"

class QImage;

namespace vt {
struct ModalSession;
}

namespace vt::test {

enum class ModalKind { MessageBox, Dialog, PopupMenu, FileChooser };

// One control of an open dialog or message box.
struct Control {
    int id;                 // the template's id; message-box buttons carry IDOK/IDCANCEL/IDRETRY
    std::string className;  // "STATIC" or "BUTTON"
    std::string text;       // as shown, UTF-8 (an access-key group shows as "(R)")
    std::string textCp932;  // as the program set it
    DWORD style;
    RECT rect;              // in pixels, in the box's client area
    bool visible;
    bool enabled;
    bool isDefault;         // the default push button
    bool focused;
};

// One item of an open popup menu, in order, submenus after their parent item.
struct MenuItem {
    UINT id;            // 0 for a separator or a submenu
    std::string label;  // UTF-8 label as stored, shortcut text after a tab
    bool checked;
    bool grayed;
    bool separator;
    bool popup;
    int depth;  // 0 for the menu's own items
};

class Modal {
public:
    explicit Modal(std::shared_ptr<vt::ModalSession> session);

    ModalKind Kind() const;
    bool IsOpen() const;
    HWND Owner() const;
    HWND Hwnd() const;  // a dialog's window; null for the other kinds
    std::string Caption() const;  // title bar text (UTF-8)
    std::string CaptionCp932() const;
    std::string Text() const;  // message-box text (UTF-8); file chooser: the initial file
    std::string TextCp932() const;
    UINT Type() const;  // MB_* of a message box, OFN_* of a file chooser, TPM_* of a menu
    std::string TemplateName() const;  // dialog template name ("#n" for a numbered one)
    // File chooser: the name filters as shown, e.g. "MIDI (*.MID) (*.mid)".
    std::vector<std::string> Filters() const;

    // Actions. Each returns false when it does not apply (closed box, unknown id ...).
    bool Press(int id) const;  // clicks the push button with this id
    bool Enter() const;        // the Enter key, as typed into the box
    bool Escape() const;       // the Esc key
    bool CloseBox() const;     // the title bar's close box
    bool ChooseFile(const std::string& path) const;  // file-system bytes; must pass OFN_* checks
    bool Cancel() const;       // file chooser's Cancel, or a popup menu dismissed
    bool ChooseCommand(UINT id) const;  // popup menu: the item with this command is chosen
    // Runs fn after ms milliseconds while the box stays open (not at all if it has closed).
    void Later(int ms, std::function<void(const Modal&)> fn) const;

    // Reading an open dialog or message box.
    std::vector<Control> Controls() const;
    std::optional<Control> ControlById(int id) const;
    std::vector<MenuItem> MenuItems() const;
    // The on-screen image of a control (or of the whole client area for id -1).
    QImage Grab(int id = -1) const;

    int Result() const;  // once closed: what the call returned (command id for a menu)

private:
    std::shared_ptr<vt::ModalSession> s_;
};

using Handler = std::function<void(const Modal&)>;
void OnNextModal(Handler handler);
void ClearModalHandlers();
size_t PendingModalHandlers();

// The innermost modal open now, if any.
std::optional<Modal> CurrentModal();

struct ModalRecord {
    ModalKind kind;
    std::string caption;  // UTF-8
    std::string text;     // UTF-8
    std::string captionCp932;
    std::string textCp932;
    UINT type;
    std::string templateName;
    int result;     // what the call returned
    bool answered;  // false: cancelled because no handler was queued
};
std::vector<ModalRecord> ModalLog();
void ClearModalLog();

enum class Unanswered {
    Default,  // cancel under the offscreen platform, wait elsewhere
    Wait,     // wait for the user
    Cancel,   // cancel at once (Esc, Cancel, menu dismissed) and log as unanswered
};
void SetUnanswered(Unanswered policy);
// How long a box left open by its handler waits before it is cancelled where the policy
// cancels (5000 ms; 0 restores that).
void SetWatchdog(int ms);

}  // namespace vt::test
