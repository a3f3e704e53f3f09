// The test hook: queued handlers answer the modal boxes, and a log keeps what was shown.
#include "platform/user/modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace vt {
namespace {

// Keeps queued handlers, a log of shown boxes and a stack of open sessions, innermost last.
// BeginModal logs and pushes a session, then schedules the oldest queued handler or, where
// unanswered boxes are cancelled, an Abandon. Both run from zero timers, so they act once the
// box's modal loop is turning. Handlers drive the box through test::Modal, a wrapper over the
// shared session, and Watch cancels a box they leave idle. EndModal must follow each BeginModal:
// it writes the result into the log and takes the session off the stack.
std::deque<test::Handler>& Handlers()
{
    static std::deque<test::Handler> h;
    return h;
}
std::vector<test::ModalRecord>& Log()
{
    static std::vector<test::ModalRecord> log;
    return log;
}
std::vector<std::shared_ptr<ModalSession>>& Open()
{
    static std::vector<std::shared_ptr<ModalSession>> open;
    return open;
}
test::Unanswered policy = test::Unanswered::Default;

// By default only the offscreen Qt platform cancels. Comparing nine characters also accepts the
// name with options after it, as in "offscreen:size".
bool CancelUnanswered()
{
    if (policy == test::Unanswered::Default) {
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        return qpa && std::strncmp(qpa, "offscreen", 9) == 0;
    }
    return policy == test::Unanswered::Cancel;
}

// A timer tied to the widget is dropped when the widget is destroyed; a session without a widget
// falls back on the application.
QObject* Context(const std::shared_ptr<ModalSession>& s)
{
    if (s->widget)
        return s->widget.data();
    return qApp;
}

// A box a handler left open with nothing scheduled would wait for ever where nobody can
// answer: it is cancelled after a while instead.
int watchdogMs = 5000;

// The count in activity makes older timers stale. If one Watch at 0 ms sets it to 1 and another at
// 3000 ms sets it to 2, the timer firing at 5000 ms sees 2 and does nothing, and the one at 8000
// ms cancels. While a Later is pending no timer starts, as that callback ends in Watch itself.
void Watch(const std::shared_ptr<ModalSession>& s)
{
    if (!CancelUnanswered() || !s->open || s->pendingLater > 0)
        return;
    unsigned turn = ++s->activity;
    QTimer::singleShot(watchdogMs, Context(s), [s, turn] {
        if (s->open && s->activity == turn && s->pendingLater == 0) {
            // Set before Abandon, because EndModal copies it into the log.
            s->answered = false;
            s->Abandon();
        }
    });
}

// A window that a box has disabled is still activated by a click on it, a restore or the
// window manager's focus: the innermost box then comes forward and takes the focus, as an
// owned box does on the platform.
class ActivationForwarder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::WindowActivate || !watched->isWidgetType())
            return false;
        auto* activated = static_cast<QWidget*>(watched);
        const auto& open = Open();
        if (open.empty() || !open.back()->widget || open.back()->widget == activated)
            return false;
        bool disabledByABox = false;
        // All open boxes are searched, not just the innermost: a window disabled by an outer box
        // must also bring the innermost one forward.
        for (const auto& o : open)
            if (o->open && WindowWidget(o->ownerTop) == activated)
                disabledByABox = true;
        if (!disabledByABox)
            return false;
        QPointer<QWidget> box = open.back()->widget;
        // Deferred until the current activation has been delivered, since raising another window
        // inside it would nest activations. By then the box may be hidden or gone, hence the
        // checks.
        QTimer::singleShot(0, box, [box] {
            if (!box || !box->isVisible())
                return;
            box->raise();
            box->activateWindow();
            if (QWidget* f = box->focusWidget())
                f->setFocus(Qt::ActiveWindowFocusReason);
        });
        return false;
    }
};

}  // namespace

// Climbs only while WS_CHILD is set, so an owned popup stops at itself, and so does a child
// without a parent.
HWND TopLevelOf(HWND hwnd)
{
    // A child's box is owned by its top-level window, whose input goes off as a whole.
    for (VtWindow* w = Win(hwnd); w; w = Win(hwnd)) {
        if (!(w->style & WS_CHILD) || !w->parent)
            return hwnd;
        hwnd = w->parent;
    }
    return nullptr;
}

QWidget* BoxParent(HWND owner)
{
    QWidget* w = WindowWidget(TopLevelOf(owner));
    return w && w->isVisible() ? w : nullptr;
}

void MakeTransientFor(QWidget* box, HWND owner)
{
    QWidget* parent = BoxParent(owner);
    box->winId();  // its window, made now, shows with the parent set
    // A null parent is set too: it clears the one left by an earlier owner of a shared box.
    if (QWindow* w = box->windowHandle())
        w->setTransientParent(parent ? parent->windowHandle() : nullptr);
}

OwnerLock::OwnerLock(HWND owner) : owner_(TopLevelOf(owner))
{
    if (Win(owner_)) {
        EnableInput(owner_, false);
        locked_ = true;
    }
}

OwnerLock::~OwnerLock()
{
    // The owner may have been destroyed while the box was up, so its handle is looked up again.
    if (locked_ && Win(owner_))
        EnableInput(owner_, true);
}

// Sends the key straight to the focus widget and returns after it was handled. True means the key
// was delivered, not that the box closed.
bool ModalSession::Key(int vk)
{
    if (!open || !widget)
        return false;
    int key = vk == VK_RETURN ? Qt::Key_Return : vk == VK_ESCAPE ? Qt::Key_Escape : 0;
    if (!key)
        return false;
    QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget.data();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (target && widget)
        QApplication::sendEvent(target, &release);
    return true;
}

bool ModalSession::CloseBox()
{
    if (!open || !widget)
        return false;
    widget->close();
    return true;
}

// Here -1 stands for the whole box and other ids give a null image; a session with controls of its
// own overrides this.
QImage ModalSession::Grab(int id) const
{
    if (!widget || id != -1)
        return QImage();
    return widget->grab().toImage();
}

// Call it once owner, widget and texts are set and before the modal loop runs: the log record and
// the timers' context are taken from them here.
void BeginModal(const std::shared_ptr<ModalSession>& s)
{
    static bool listening = false;
    if (!listening) {
        listening = true;
        qApp->installEventFilter(new ActivationForwarder(qApp));
        AddDestroyListener([](HWND gone) {
            // Works on a copy, since Abandon may end a session and so change the list being
            // walked.
            std::vector<std::shared_ptr<ModalSession>> open = Open();
            for (auto& o : open)
                if (o->open && (o->ownerTop == gone || o->hwnd == gone))
                    o->Abandon();
        });
    }
    s->ownerTop = TopLevelOf(s->owner);
    test::ModalRecord rec{s->kind,        s->caption, s->text, s->captionCp932, s->textCp932,
                          s->type,        s->templateName, 0, true};
    s->logIndex = Log().size();
    Log().push_back(rec);
    Open().push_back(s);
    if (!Handlers().empty()) {
        // Taken off the queue before it runs, so a box opened from inside this handler gets the
        // next one.
        test::Handler h = std::move(Handlers().front());
        Handlers().pop_front();
        QTimer::singleShot(0, Context(s), [s, h] {
            if (s->open)
                h(test::Modal(s));
            Watch(s);
        });
    } else if (CancelUnanswered()) {
        QTimer::singleShot(0, Context(s), [s] {
            if (!s->open)
                return;
            s->answered = false;
            s->Abandon();
        });
    }
}

void EndModal(ModalSession& s, int result)
{
    s.open = false;
    s.result = result;
    // The log may have been cleared while the box was up, which leaves the index past its end.
    if (s.logIndex < Log().size()) {
        Log()[s.logIndex].result = result;
        Log()[s.logIndex].answered = s.answered;
    }
    auto& open = Open();
    // Searched by identity rather than popped. This drops the list's hold on the session, so the
    // caller must keep its own.
    for (auto it = open.begin(); it != open.end(); ++it)
        if (it->get() == &s) {
            open.erase(it);
            break;
        }
}

test::Control DescribeWidget(QWidget* w, QWidget* client, int id, const char* className,
                             DWORD style, const QString& shown, const std::string& cp932)
{
    test::Control c{};
    c.id = id;
    c.className = className;
    c.text = std::strcmp(className, "BUTTON") == 0 ? WithoutMnemonic(shown).toStdString()
                                                    : shown.toStdString();
    c.textCp932 = cp932;
    c.style = style;
    // The rectangle is in client coordinates with right and bottom exclusive: a widget at (10, 20)
    // sized 80 by 25 gives {10, 20, 90, 45}.
    QPoint tl = w->mapTo(client, QPoint(0, 0));
    c.rect = RECT{tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
    // Relative to the client, so a control counts as visible even while the box itself is not on
    // screen.
    c.visible = w->isVisibleTo(client);
    c.enabled = w->isEnabled();
    c.focused = w->window()->focusWidget() == w;
    c.isDefault = false;
    return c;
}

}  // namespace vt

namespace vt::test {

// Shares the session, so a Modal kept after its box has closed can still read its texts and
// result.
Modal::Modal(std::shared_ptr<vt::ModalSession> session) : s_(std::move(session)) {}
ModalKind Modal::Kind() const { return s_->kind; }
bool Modal::IsOpen() const { return s_->open; }
HWND Modal::Owner() const { return s_->owner; }
HWND Modal::Hwnd() const { return s_->hwnd; }
std::string Modal::Caption() const { return s_->caption; }
std::string Modal::CaptionCp932() const { return s_->captionCp932; }
std::string Modal::Text() const { return s_->text; }
std::string Modal::TextCp932() const { return s_->textCp932; }
UINT Modal::Type() const { return s_->type; }
std::string Modal::TemplateName() const { return s_->templateName; }
std::vector<std::string> Modal::Filters() const { return s_->Filters(); }
// The open check is made here for the calls whose overrides may lack one; Key and CloseBox make it
// themselves.
bool Modal::Press(int id) const { return s_->open && s_->Press(id); }
bool Modal::Enter() const { return s_->Key(VK_RETURN); }
bool Modal::Escape() const { return s_->Key(VK_ESCAPE); }
bool Modal::CloseBox() const { return s_->CloseBox(); }
bool Modal::ChooseFile(const std::string& path) const { return s_->open && s_->ChooseFile(path); }
bool Modal::Cancel() const { return s_->open && s_->Cancel(); }
bool Modal::ChooseCommand(UINT id) const { return s_->open && s_->ChooseCommand(id); }
void Modal::Later(int ms, std::function<void(const Modal&)> fn) const
{
    auto s = s_;
    if (!s->open)
        return;
    s->pendingLater++;
    QTimer::singleShot(ms, vt::Context(s), [s, fn] {
        // Counted down before fn runs, so a further Later from inside fn is the only one pending
        // and holds off the Watch below.
        s->pendingLater--;
        if (s->open)
            fn(Modal(s));
        vt::Watch(s);
    });
}
std::vector<Control> Modal::Controls() const { return s_->open ? s_->Controls() : std::vector<Control>{}; }
std::optional<Control> Modal::ControlById(int id) const
{
    for (const Control& c : Controls())
        if (c.id == id)
            return c;
    return std::nullopt;
}
std::vector<MenuItem> Modal::MenuItems() const { return s_->MenuItems(); }
QImage Modal::Grab(int id) const { return s_->open ? s_->Grab(id) : QImage(); }
int Modal::Result() const { return s_->result; }

void OnNextModal(Handler handler) { vt::Handlers().push_back(std::move(handler)); }
void ClearModalHandlers() { vt::Handlers().clear(); }
size_t PendingModalHandlers() { return vt::Handlers().size(); }

std::optional<Modal> CurrentModal()
{
    if (vt::Open().empty())
        return std::nullopt;
    return Modal(vt::Open().back());
}

std::vector<ModalRecord> ModalLog() { return vt::Log(); }
void ClearModalLog() { vt::Log().clear(); }
void SetUnanswered(Unanswered p) { vt::policy = p; }
// Zero or a negative time restores the 5000 ms default.
void SetWatchdog(int ms) { vt::watchdogMs = ms > 0 ? ms : 5000; }

}  // namespace vt::test
