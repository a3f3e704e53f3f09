// Modal boxes of the layer as the test hook sees them: every message box, dialog, popup
// menu and file chooser runs as one ModalSession while it is open.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/testhook.h"
#include "platform/user/internal.h"
#include "platform/winapi.h"

class QWidget;

namespace vt {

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
    virtual bool Press(int id) { return false; }
    virtual bool Key(int vk);  // VK_RETURN or VK_ESCAPE into the box's focus widget
    virtual bool CloseBox();
    virtual bool ChooseFile(const std::string& path) { return false; }
    virtual bool ChooseCommand(UINT id) { return false; }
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

// What the modal boxes need of the window core, in one place.
// The top-level window of hwnd (itself when it is one); null for a dead handle.
HWND TopLevelOf(HWND hwnd);
// The Qt parent of a box owned by hwnd: the owner's top-level widget while it is on screen,
// none while it is not yet shown (the box then stands alone).
QWidget* BoxParent(HWND owner);
// Turns the owner's input off for the life of the lock (nothing if owner is null).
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
// Dispatches timers, posted messages and paints to every window until done; false when
// the quit message came first (the box then ends as if cancelled).
bool RunModal(const bool& done);

// A Qt label with mnemonic markers as a person reads it.
QString WithoutMnemonic(const QString& text);
// Text of a QWidget-based control as the hook reports it.
test::Control DescribeWidget(QWidget* w, QWidget* client, int id, const char* className,
                             DWORD style, const QString& shown, const std::string& cp932);

}  // namespace vt
