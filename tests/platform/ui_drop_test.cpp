// Files dropped on a window arrive as WM_DROPFILES; DragQueryFileA reads the list.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "tests/platform/ui_fixture.h"

namespace {

// Stands in for a real drag by sending the client widget the two Qt events that a drag and drop
// would bring.
class DropTest : public UiTest {
public:
    // Drags the files onto the window's client area and drops them; true when accepted.
    static bool Drop(HWND hwnd, const std::vector<std::string>& paths)
    {
        QWidget* client = vt::ClientWidget(hwnd);
        // The events hold only a pointer to the data, so it has to outlive both sendEvent calls.
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls << QUrl::fromLocalFile(QString::fromUtf8(p));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &enter);
        // A refused enter ends the drag: Qt would not deliver a drop to that widget either.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &drop);
        return drop.isAccepted();
    }
};

TEST_F(DropTest, DroppedFilesArriveAndOnlyTheFirstIsReadByIndexZero)
{
    HWND frame = Frame();
    HWND field = Child(frame);
    DragAcceptFiles(field, TRUE);
    const std::vector<std::string> paths = {home + "/模様.bmp", home + "/b.bmp", home + "/c.bmp"};
    ASSERT_TRUE(Drop(field, paths));
    // The log is read only after a pump, so that a queued WM_DROPFILES has reached RecordingProc.
    Pump(5);
    auto drops = Messages(WM_DROPFILES, field);
    ASSERT_EQ(drops.size(), 1u);
    // RecordingProc stores the handle without calling DragFinish, so the list can still be read
    // here.
    HDROP drop = reinterpret_cast<HDROP>(drops[0].wParam);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 3u);
    char path[256];
    EXPECT_EQ(DragQueryFileA(drop, 0, path, sizeof path), paths[0].size());
    EXPECT_EQ(std::string(path), paths[0]);  // the file system's bytes
    // With no buffer the call returns the length needed, without the terminator.
    EXPECT_EQ(DragQueryFileA(drop, 0, nullptr, 0), paths[0].size());
    // Three files have indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(DragQueryFileA(drop, 3, path, sizeof path), 0u);
    // A small buffer gets size - 1 bytes and the terminator, never more.
    char small[6];
    // The array has six bytes but the call is told five, so it may write four characters and a
    // terminator at index 4. The 'x' at index 5 must survive.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(DragQueryFileA(drop, 1, small, 5), 4u);
    EXPECT_EQ(std::string(small), paths[1].substr(0, 4));
    EXPECT_EQ(small[5], 'x');
    EXPECT_EQ(DragQueryFileA(drop, 1, small, 0), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);  // finished: no list
}

TEST_F(DropTest, WindowsThatDoNotAcceptGetNothing)
{
    HWND frame = Frame();
    HWND field = Child(frame);
    EXPECT_FALSE(Drop(field, {home + "/a.bmp"}));
    // Accepting and then withdrawing must leave the window as if it had never accepted.
    DragAcceptFiles(field, TRUE);
    DragAcceptFiles(field, FALSE);
    EXPECT_FALSE(Drop(field, {home + "/a.bmp"}));
    // Accepting is switched on again so that the refusal below can only be due to the missing
    // files.
    DragAcceptFiles(field, TRUE);
    // Text without files is refused too.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vt::ClientWidget(field), &enter);
    EXPECT_FALSE(enter.isAccepted());
    Pump(5);
    EXPECT_TRUE(Messages(WM_DROPFILES).empty());
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

}  // namespace
