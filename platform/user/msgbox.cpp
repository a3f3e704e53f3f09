// Message boxes: buttons in the interface language, CP932 texts, modal to their owner.
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/user/modal.h"

#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L

namespace vt {
namespace {

struct Button {
    int id;
    QString text;
};

std::vector<Button> ButtonsOf(UINT type)
{
    const Button ok{IDOK, SystemText("OK", "OK")};
    const Button cancel{IDCANCEL, SystemText("キャンセル", "Cancel")};
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_RETRYCANCEL: return {{IDRETRY, SystemText("再試行(&R)", "&Retry")}, cancel};
    default: return {ok};
    }
}

class BoxWidget : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    int* answer = nullptr;
    int escapeId = IDCANCEL;
    bool* done = nullptr;
    HWND owner = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The close box answers as Esc does; the box itself goes only with its answer.
        e->ignore();
        Answer(escapeId);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            Answer(escapeId);
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

public:
    void Answer(int id)
    {
        if (*done)
            return;
        *answer = id;
        *done = true;
    }
};

struct BoxSession : ModalSession {
    QPointer<BoxWidget> box;
    std::vector<std::pair<int, QPushButton*>> buttons;
    BoxSession(BoxWidget* b) : ModalSession(test::ModalKind::MessageBox), box(b) {}
    bool Press(int id) override
    {
        if (!box)
            return false;
        for (auto& [bid, b] : buttons)
            if (bid == id) {
                b->click();
                return true;
            }
        return false;
    }
    bool CloseBox() override
    {
        if (!open || !box)
            return false;
        QCloseEvent e;
        QApplication::sendEvent(box, &e);
        return true;
    }
    void Abandon() override
    {
        if (box)
            box->Answer(box->escapeId);
    }
    std::vector<test::Control> Controls() const override
    {
        std::vector<test::Control> out;
        if (!box)
            return out;
        for (auto& [id, b] : buttons) {
            test::Control c = DescribeWidget(b, box, id, "BUTTON", 0, b->text(),
                                             ToAnsi(WithoutMnemonic(b->text())));
            c.isDefault = b->isDefault();
            out.push_back(c);
        }
        return out;
    }
    QImage Grab(int id) const override
    {
        if (!box)
            return QImage();
        if (id == -1)
            return box->grab().toImage();
        for (auto& [bid, b] : buttons)
            if (bid == id)
                return b->grab().toImage();
        return QImage();
    }
};

// The box of a text and a caption, laid out as the platform's, not shown yet.
BoxWidget* MakeBox(HWND owner, const QString& text, const QString& caption, UINT type)
{
    auto* box = new BoxWidget(BoxParent(owner));
    box->owner = owner;
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box->setFont(InterfaceFont(16, 13));
    box->setWindowTitle(caption);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        // Qt's box wraps early; the platform's grows to the text's width before it wraps.
        QFontMetrics fm(box->font());
        int widest = 0;
        for (const QString& line : text.split(u'\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        label->setMinimumWidth(std::min(widest + 2, 560));
    }
    if ((type & MB_ICONMASK) == MB_ICONEXCLAMATION)
        box->setIcon(QMessageBox::Warning);
    return box;
}

// The type's buttons, the first the default, each answering on its click; the session knows
// them. Esc and the close box give Cancel, or OK where OK is the only answer.
void AddButtons(BoxWidget* box, BoxSession& session, UINT type)
{
    std::vector<Button> buttons = ButtonsOf(type);
    box->escapeId = buttons.size() == 1 ? IDOK : IDCANCEL;
    for (size_t i = 0; i < buttons.size(); i++) {
        QPushButton* b = box->addButton(buttons[i].text,
                                        i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        b->setFont(box->font());
        int id = buttons[i].id;
        // Answer on the click itself, before Qt's own box handling closes anything.
        QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(b, &QPushButton::clicked, box, [box, id] { box->Answer(id); });
        session.buttons.emplace_back(id, b);
        if (i == 0)
            box->setDefaultButton(b);
    }
}

// Shows the box with its owner's input off and runs the modal loop until it is answered.
// Should the owner take the box with it, or the quit message come, it ends as with Esc.
int RunBox(const std::shared_ptr<BoxSession>& session, HWND owner)
{
    BoxWidget* box = session->box;
    int answer = 0;
    bool done = false;
    box->answer = &answer;
    box->done = &done;
    const int escapeId = box->escapeId;
    QPointer<BoxWidget> guard(box);
    QMetaObject::Connection gone = QObject::connect(box, &QObject::destroyed, [&answer, &done, escapeId] {
        if (!done) {
            answer = escapeId;
            done = true;
        }
    });
    {
        OwnerLock lock(owner);
        box->show();
        box->activateWindow();
        session->owner = owner;
        session->widget = box;
        BeginModal(session);
        if (!RunModalLoop(done))
            answer = escapeId;
        EndModal(*session, answer);
        if (guard)
            box->hide();
    }
    if (guard) {
        QObject::disconnect(gone);
        delete box;
    }
    return answer;
}

}  // namespace
}  // namespace vt

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    using namespace vt;
    QString qtext = FromAnsi(text ? text : "");
    // A null caption is the platform's own word for an error.
    QString qcaption = caption ? FromAnsi(caption) : SystemText("エラー", "Error");
    BoxWidget* box = MakeBox(owner, qtext, qcaption, type);
    auto session = std::make_shared<BoxSession>(box);
    AddButtons(box, *session, type);
    session->caption = qcaption.toStdString();
    session->captionCp932 = caption ? caption : "";
    session->text = qtext.toStdString();
    session->textCp932 = text ? text : "";
    session->type = type;
    return RunBox(session, owner);
}
