// Modal dialogs from the program's templates: controls placed in dialog units, the dialog
// procedure's messages, Enter, Esc and the close box, and the modal loop.
#include "platform/user/dialog.h"

#include <QDialog>
#include <QFontMetrics>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <strings.h>

#include "platform/user/modal.h"
#include "platform/user/resource.h"

// The low five bits of a static's style hold one type number, not separate flags, so they are
// masked out and compared as a whole.
#define SS_TYPEMASK 0x1FL
#define BN_CLICKED 0

namespace vt {

QFont DialogFont(const VtDialogTemplate& tpl)
{
    // DialogBaseUnits makes the same three-part test. The two must stay in step, or controls would
    // be laid out in units of a font the dialog does not use.
    if (!(tpl.style & DS_SETFONT) || !tpl.fontFace || tpl.fontPoints <= 0)
        return JapaneseFont(kDialogFontPixels);
    // Points become pixels at 96 dots per inch: 9 points give 9 * 96 / 72 = 12 pixels.
    return FontOfFace(tpl.fontFace, ScaleUnits(tpl.fontPoints, 96, 72));
}

QSize BaseUnitsOf(const QFont& font)
{
    QFontMetrics fm(font);
    // The average width of the 52 letters, rounded in whole numbers: 338 pixels give 338 / 26 =
    // 13, then (13 + 1) / 2 = 7. The height is taken from the font as it is.
    int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((letters / 26 + 1) / 2, fm.height());
}

QSize DialogBaseUnits(const VtDialogTemplate& tpl)
{
    // A template without a usable font of its own gets fixed units; nothing is measured from the
    // fallback font that DialogFont returns for it.
    if (!(tpl.style & DS_SETFONT) || !tpl.fontFace || tpl.fontPoints <= 0)
        return kSystemBaseUnits;
    return BaseUnitsOf(DialogFont(tpl));
}

ControlKind ClassifyControl(const char* className, DWORD style)
{
    if (!className)
        return ControlKind::Other;
    if (strcasecmp(className, "STATIC") == 0) {
        // Static types without a case of their own are treated as left-aligned text.
        switch (style & SS_TYPEMASK) {
        case SS_LEFT: return ControlKind::StaticLeft;
        case SS_RIGHT: return ControlKind::StaticRight;
        case SS_BLACKRECT: return ControlKind::BlackRect;
        case SS_ICON: return ControlKind::Icon;
        default: return ControlKind::StaticLeft;
        }
    }
    // The low four bits hold the button type. Every type except the default push button becomes a
    // plain push button, check boxes and radio buttons included.
    if (strcasecmp(className, "BUTTON") == 0)
        return (style & 0x0F) == BS_DEFPUSHBUTTON ? ControlKind::DefPushButton
                                                  : ControlKind::PushButton;
    return ControlKind::Other;
}

namespace {

class BlackRect : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
};

struct DialogData;

// Turns Qt's ways of closing a dialog into IDCANCEL commands for the dialog procedure. None of
// them hides the widget or ends the loop; that takes DialogData::ended. The data is borrowed from
// DialogBoxParamA, which deletes a surviving widget before the data goes.
class DialogWidget : public QDialog {
public:
    DialogWidget(QWidget* parent, DialogData* data) : QDialog(parent), data_(data) {}
    void reject() override;
    // QDialog's accept() ends in done(), so with an empty body it cannot close the dialog behind
    // the procedure's back.
    void done(int) override {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    DialogData* data_;
};

// State of one running dialog. DialogBoxParamA owns it for the length of the call, and the window
// handle's layerData points to it, which is how EndDialog and DialogWndProc find it. Nested
// dialogs each have their own.
struct DialogData {
    struct Control {
        int id;
        ControlKind kind;
        // Points into the template's item; the text is not copied.
        const char* className;
        DWORD style;
        QWidget* widget;
        HWND hwnd;
        Mnemonics marks;
    };
    HWND hwnd = nullptr;
    const VtResource* resource = nullptr;  // the template's, whose texts these are
    QSize baseUnits = kSystemBaseUnits;  // of the template's font
    Mnemonics marks = Mnemonics::Group;  // of the template's language
    DLGPROC proc = nullptr;
    DialogWidget* widget = nullptr;
    std::vector<Control> controls;
    // -1 while no default push button has been added.
    int defaultId = -1;
    // The modal loop watches this flag. EndDialog, Abandon, a loop that stops early and the
    // widget's destruction all set it, together with result.
    bool ended = false;
    INT_PTR result = 0;

    // The first control in template order wins when several share an id. The pointer goes into the
    // vector, so it must not be kept while controls are still being added.
    const Control* ById(int id) const
    {
        for (const Control& c : controls)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    const Control* ByWidget(const QWidget* w) const
    {
        for (const Control& c : controls)
            if (c.widget == w)
                return &c;
        return nullptr;
    }
    void Command(int id)
    {
#ifdef VT_BUILD16
        // The 16-bit layout carries the control in lParam's low word; our handles do not fit.
        SendMessageA(hwnd, WM_COMMAND, id, MAKELPARAM(0, BN_CLICKED));
#else
        // No control need have this id: Esc sends IDCANCEL even in a dialog without a Cancel
        // button, and lParam is then null. The message is sent, not posted, so the procedure may
        // already have called EndDialog when this returns.
        const Control* c = ById(id);
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)(c ? c->hwnd : nullptr));
#endif
    }
    bool InputOn() const { return InputEnabled(hwnd); }
    // Enter: the push button that has the focus, else the default button, else IDOK.
    int EnterId() const
    {
        if (const Control* c = ByWidget(widget->focusWidget()))
            if (c->kind == ControlKind::PushButton || c->kind == ControlKind::DefPushButton)
                return c->id;
        return defaultId >= 0 ? defaultId : IDOK;
    }
};

void DialogWidget::reject()
{
    if (data_->InputOn())
        data_->Command(IDCANCEL);
}

void DialogWidget::keyPressEvent(QKeyEvent* e)
{
    if (!data_->InputOn()) {
        // Accepting the key swallows it while input to the dialog is off.
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the numeric keypad carries KeypadModifier and still counts. With Shift, Ctrl or
        // Alt held it is not a dialog command.
        if (e->modifiers() & ~Qt::KeypadModifier)
            break;
        data_->Command(data_->EnterId());
        return;
    case Qt::Key_Escape:
        data_->Command(IDCANCEL);
        return;
    default:
        break;
    }
    // Goes past QDialog's handler on purpose of control flow: that one has its own treatment of
    // Enter and Esc, which would come on top of the commands sent above.
    QWidget::keyPressEvent(e);
}

void DialogWidget::closeEvent(QCloseEvent* e)
{
    // The close box asks for IDCANCEL; the dialog closes only through EndDialog.
    e->ignore();
    // Once the dialog has ended, a close event must not send the procedure another IDCANCEL.
    if (data_->InputOn() && !data_->ended)
        data_->Command(IDCANCEL);
}

// Messages to the dialog's HWND go to its procedure; what it leaves is default handling.
LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    VtWindow* w = Win(hwnd);
    // layerData is null until WrapDialog fills it in and again after DialogBoxParamA clears it;
    // messages in those spans get default handling.
    auto* data = w ? static_cast<DialogData*>(w->layerData) : nullptr;
    if (!data || !data->proc)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // A nonzero return means the procedure dealt with the message, and that value becomes the
    // message's result.
    INT_PTR handled = data->proc(hwnd, msg, wParam, lParam);
    if (handled)
        return handled;
    // Left to the default, the close request becomes IDCANCEL, as the close box gives. A
    // procedure that ignores OK or Cancel (or anything else) keeps its dialog open.
    if (msg == WM_CLOSE)
        data->Command(IDCANCEL);
    return 0;
}

void SetControlText(DialogData::Control& c, const QString& raw)
{
    // The casts rely on MakeControl having chosen the widget class from the same kind. Icons,
    // rectangles and unknown controls show no text, so a new text changes nothing on screen.
    switch (c.kind) {
    case ControlKind::StaticLeft:
    case ControlKind::StaticRight:
        static_cast<QLabel*>(c.widget)->setText(PlainLabel(raw, c.marks));
        break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        static_cast<QPushButton*>(c.widget)->setText(MenuLabel(raw, c.marks));
        break;
    default:
        break;
    }
}

QString ShownText(const DialogData::Control& c)
{
    // Gives the text after the access-key marks were converted, unlike VtWindow::text, which keeps
    // the text as it was set. An icon's label holds a pixmap and yields an empty string.
    if (auto* l = qobject_cast<QLabel*>(c.widget))
        return l->text();
    if (auto* b = qobject_cast<QPushButton*>(c.widget))
        return b->text();
    return QString();
}

QWidget* MakeControl(const VtResource& resource, const VtDialogItem& item, ControlKind kind,
                     QWidget* parent, QSize base)
{
    QRect r = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy, base);
    QWidget* w = nullptr;
    switch (kind) {
    case ControlKind::StaticLeft:
    case ControlKind::StaticRight: {
        auto* l = new QLabel(parent);
        // Without this, QLabel would guess the format and could render a text that looks like
        // markup as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setMargin(0);
        l->setIndent(0);
        l->setContentsMargins(0, 0, 0, 0);
        l->setAlignment((kind == ControlKind::StaticRight ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignTop);
        w = l;
        break;
    }
    case ControlKind::BlackRect: w = new BlackRect(parent); break;
    case ControlKind::Icon: {
        auto* l = new QLabel(parent);
        // For an icon the item's text is the name of the icon resource, not something to display.
        // If the icon cannot be loaded, the label stays empty at the template's size.
        QString name = ResText(resource, item.text, std::to_string(item.id));
        HICON icon = LoadIconA(nullptr, name.toLatin1().constData());
        if (icon) {
            l->setPixmap(QPixmap::fromImage(icon->image));
            r.setSize(icon->image.size());  // an icon static takes its icon's size
        }
        w = l;
        break;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* b = new QPushButton(parent);
        // Push buttons inside a QDialog are auto-default unless told otherwise, and would take
        // over the default look as the focus moves. Here only the template's style decides.
        b->setAutoDefault(false);
        b->setDefault(kind == ControlKind::DefPushButton);
        w = b;
        break;
    }
    // An unknown class still gets an empty widget, so that its id and window handle exist.
    case ControlKind::Other: w = new QWidget(parent); break;
    }
    w->setGeometry(r);
    w->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    // An explicitly hidden child stays hidden when the dialog itself is shown.
    if (!(item.style & WS_VISIBLE))
        w->hide();
    return w;
}

// Lets the test hook drive and read the dialog through the same data and commands as the user's
// input.
struct DialogSession : ModalSession {
    DialogData* data;
    explicit DialogSession(DialogData* d) : ModalSession(test::ModalKind::Dialog), data(d) {}
    bool Press(int id) override
    {
        const DialogData::Control* c = data->ById(id);
        // A real button is clicked through Qt, so the press passes the same checks as a user's
        // click; a disabled or hidden one refuses. An id with no push button is sent straight as a
        // command.
        if (auto* b = c ? qobject_cast<QPushButton*>(c->widget) : nullptr) {
            if (!b->isEnabled() || !b->isVisible())
                return false;
            b->click();
            return true;
        }
        data->Command(id);
        return true;
    }
    void Abandon() override
    {
        // The procedure gets the chance to cancel in its own way first. If it ignores IDCANCEL,
        // the dialog is ended by force, so that the modal loop stops in either case.
        data->Command(IDCANCEL);
        if (!data->ended) {
            data->ended = true;
            data->result = IDCANCEL;
        }
    }
    std::vector<test::Control> Controls() const override
    {
        std::vector<test::Control> out;
        for (const auto& c : data->controls) {
            VtWindow* w = Win(c.hwnd);
            test::Control d = DescribeWidget(c.widget, data->widget, c.id, c.className, c.style,
                                             ShownText(c), w ? w->text : std::string());
            d.isDefault = c.id == data->defaultId && c.kind == ControlKind::DefPushButton;
            out.push_back(d);
        }
        return out;
    }
    QImage Grab(int id) const override
    {
        if (id == -1)
            return data->widget->grab().toImage();
        const DialogData::Control* c = data->ById(id);
        return c ? c->widget->grab().toImage() : QImage();
    }
};

DialogData* DataOf(HWND dialog)
{
    VtWindow* w = Win(dialog);
    // layerData is untyped, so the widget's class is checked before the cast. Any other window
    // gives null, which makes EndDialog and the item functions fail cleanly.
    if (!w || !w->wrapped || !w->widget || !dynamic_cast<DialogWidget*>(w->widget.data()))
        return nullptr;
    return static_cast<DialogData*>(w->layerData);
}

// The dialog's own widget: fixed size, the template's title, placed where the template
// says in the owner's client area.
DialogWidget* MakeDialogWidget(const VtDialogTemplate& tpl, HWND owner, DialogData* data)
{
    auto* dlg = new DialogWidget(BoxParent(owner), data);
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint;
    // Without WS_SYSMENU the title bar has no close box.
    if (tpl.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    dlg->setWindowFlags(flags);
    dlg->setFont(DialogFont(tpl));
    dlg->setWindowTitle(ResText(*data->resource, tpl.title, "title"));
    // The template's position is in the owner's client area, its size the client size.
    QRect frame = DialogUnitsToPixels(tpl.x, tpl.y, tpl.cx, tpl.cy, data->baseUnits);
    // With no client widget for the owner, the template's position counts from the screen's
    // origin.
    QPoint origin(0, 0);
    if (QWidget* client = ClientWidget(owner))
        origin = client->mapToGlobal(QPoint(0, 0));
    dlg->setFixedSize(frame.size());
    dlg->move(origin + frame.topLeft());
    return dlg;
}

// The dialog's window handle, owned by the owner's top-level window; its text shows as the
// title. False if no handle could be made.
bool WrapDialog(DialogData* data, const VtDialogTemplate& tpl, HWND top)
{
    DialogWidget* dlg = data->widget;
    data->hwnd = WrapWidget(dlg, top, 0, DialogWndProc, true);
    if (!data->hwnd)
        return false;
    VtWindow* dw = Win(data->hwnd);
    dw->layerData = data;
    dw->text = ToAnsi(ResText(*data->resource, tpl.title, "title"));
    // The sink may outlive the widget, for instance when the owner takes the dialog with it, so it
    // holds a guarded pointer.
    QPointer<DialogWidget> guard(dlg);
    dw->textSink = [guard](const QString& t) {
        if (guard)
            guard->setWindowTitle(t);
    };
    return true;
}

// One control of the template: its widget, its window handle inside the dialog, its text,
// and for a push button the WM_COMMAND of a click.
void AddControl(DialogData* data, const VtDialogItem& item)
{
    ControlKind kind = ClassifyControl(item.className, item.style);
    QWidget* w = MakeControl(*data->resource, item, kind, data->widget, data->baseUnits);
    // 0xFFFF is -1 in 16 bits, and is stored as -1.
    int id = item.id == 0xFFFF ? -1 : item.id;
    HWND ch = WrapWidget(w, data->hwnd, id, nullptr, false);
    DialogData::Control c{id, kind, item.className, item.style, w, ch, data->marks};
    QString raw = kind == ControlKind::Icon ? QString()
                                            : ResText(*data->resource, item.text, std::to_string(item.id));
    if (VtWindow* cw = Win(ch)) {
        cw->style = item.style;
        cw->text = ToAnsi(raw);
    }
    SetControlText(c, raw);
    data->controls.push_back(c);
    // The sink keeps an index, not a pointer, because adding further controls can move the
    // vector's elements.
    size_t index = data->controls.size() - 1;
    if (VtWindow* cw = Win(ch))
        cw->textSink = [data, index](const QString& t) {
            SetControlText(data->controls[index], t);
        };
    // If several buttons have the default style, the first one in the template answers Enter.
    if (kind == ControlKind::DefPushButton && data->defaultId < 0)
        data->defaultId = id;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        // The button is also the connection's context, so the connection ends with it. A click is
        // dropped while input is off or after the dialog has ended.
        QObject::connect(b, &QPushButton::clicked, b, [data, id] {
            if (data->InputOn() && !data->ended)
                data->Command(id);
        });
    }
}

// The first visible tab stop: WM_INITDIALOG's suggestion for the focus.
const DialogData::Control* FirstTabStop(const DialogData& data)
{
    // Must run after all controls are added, since the result points into the vector.
    for (const auto& c : data.controls)
        if ((c.style & WS_TABSTOP) && (c.style & WS_VISIBLE))
            return &c;
    return nullptr;
}

std::string TemplateName(LPCSTR templateName)
{
    // A numbered template such as 101 is recorded as "#101".
    return IS_INTRESOURCE(templateName) ? "#" + std::to_string((UINT_PTR)templateName)
                                        : std::string(templateName);
}

// Shows the dialog with the focus where WM_INITDIALOG leaves it (the default button, else
// the first tab stop, when the procedure returned TRUE) and runs its modal loop until
// EndDialog, a quit message, or the dialog's end.
void ShowAndRun(DialogData* data, HWND owner, LPCSTR templateName, INT_PTR focus,
                const DialogData::Control* firstStop)
{
    DialogWidget* dlg = data->widget;
    QPointer<DialogWidget> guard(dlg);
    dlg->show();
    // Zero means the procedure has placed the focus itself, so it is left alone.
    if (focus) {
        const DialogData::Control* def = data->ById(data->defaultId);
        if (const DialogData::Control* f = def ? def : firstStop)
            f->widget->setFocus(Qt::OtherFocusReason);
    }
    dlg->activateWindow();
    auto session = std::make_shared<DialogSession>(data);
    session->owner = owner;
    session->hwnd = data->hwnd;
    session->widget = dlg;
    session->caption = dlg->windowTitle().toStdString();
    // Read only now, because WM_INITDIALOG may have changed the title the template gave.
    if (VtWindow* now = Win(data->hwnd))
        session->captionCp932 = now->text;
    session->templateName = TemplateName(templateName);
    BeginModal(session);
    // False means the loop stopped without the dialog having ended; the call then returns
    // IDCANCEL.
    if (!RunModalLoop(data->ended)) {
        data->ended = true;
        data->result = IDCANCEL;
    }
    // The procedure may have changed the title while the loop ran. If the widget is gone, the
    // earlier caption stays.
    if (guard)
        session->caption = dlg->windowTitle().toStdString();
    EndModal(*session, (int)data->result);
}

}  // namespace
}  // namespace vt

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param)
{
    using namespace vt;
    const VtResource* r = FindResource(VT_RT_DIALOG, templateName);
    if (!r || !r->data)
        return -1;
    const auto& tpl = *static_cast<const VtDialogTemplate*>(r->data);

    auto data = std::make_unique<DialogData>();
    data->proc = proc;
    data->resource = r;
    data->baseUnits = DialogBaseUnits(tpl);
    data->marks = MnemonicsOf(*r);
    DialogWidget* dlg = MakeDialogWidget(tpl, owner, data.get());
    data->widget = dlg;
    if (!WrapDialog(data.get(), tpl, TopLevelOf(owner))) {
        delete dlg;
        return -1;
    }
    QPointer<DialogWidget> guard(dlg);
    // Should the owner take the dialog with it, the modal loop ends.
    QMetaObject::Connection gone = QObject::connect(dlg, &QObject::destroyed, [d = data.get()] {
        d->widget = nullptr;
        if (!d->ended) {
            d->ended = true;
            d->result = IDCANCEL;
        }
    });
    // Template order matters: it is also Qt's tab order and decides which default button and tab
    // stop come first.
    for (int i = 0; i < tpl.itemCount && tpl.items; i++)
        AddControl(data.get(), tpl.items[i]);

    const DialogData::Control* firstStop = FirstTabStop(*data);
    INT_PTR result = 0;
    {
        OwnerLock lock(owner);
        // The controls exist and can be filled in by now, but nothing is on screen yet. A null
        // procedure counts as having returned TRUE.
        INT_PTR focus = proc ? proc(data->hwnd, WM_INITDIALOG,
                                    (WPARAM)(firstStop ? firstStop->hwnd : nullptr), param)
                             : TRUE;
        // A procedure that calls EndDialog during WM_INITDIALOG gets its result back without the
        // dialog being shown or a modal session begun.
        if (!data->ended)
            ShowAndRun(data.get(), owner, templateName, focus, firstStop);
        result = data->result;
        if (guard)
            dlg->hide();
    }
    DestroyWindow(data->hwnd);
    // The window record can outlast DestroyWindow while procedures are still running, and data is
    // freed on return, so the link is cut here.
    if (VtWindow* w = Win(data->hwnd))
        w->layerData = nullptr;
    if (guard) {
        // Disconnected first, so that this deletion is not handled as the owner taking the dialog
        // away.
        QObject::disconnect(gone);
        delete dlg;
    }
    return result;
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC proc)
{
    return (int)DialogBoxParamA(instance, templateName, owner, reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(proc)), 0);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    vt::DialogData* data = vt::DataOf(dialog);
    if (!data)
        return FALSE;
    // Only records the end: the procedure runs on after this call, and the dialog is hidden once
    // control is back in DialogBoxParamA. A second call before then replaces the result.
    data->ended = true;
    data->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    if (!vt::DataOf(dialog))
        return nullptr;
    return vt::FindChild(dialog, id);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    return SetWindowTextA(item, text ? text : "");
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing control still leaves the caller a terminated, empty string, provided the
        // buffer has room for one character.
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    return (UINT)GetWindowTextA(item, text, maxCount);
}
