// The hand-over from the audio thread to the UI thread's event loop, and when the sound
// libraries load: beside the application's start, or after the first frame.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include "platform/mm/internal.h"

namespace vt::mm {

bool RunOnUiThread(void (*fn)(unsigned), unsigned arg)
{
    QCoreApplication* qapp = QCoreApplication::instance();
    if (!qapp)
        return false;
    return QMetaObject::invokeMethod(qapp, [fn, arg] { fn(arg); }, Qt::QueuedConnection);
}

bool RunOnUiThreadAfter(int ms, void (*fn)(unsigned), unsigned arg)
{
    QCoreApplication* qapp = QCoreApplication::instance();
    if (!qapp)
        return false;
    // The timer is made on the UI thread, whichever thread asks.
    return QMetaObject::invokeMethod(
        qapp, [qapp, ms, fn, arg] { QTimer::singleShot(ms, qapp, [fn, arg] { fn(arg); }); },
        Qt::QueuedConnection);
}

namespace {

// The first paint of any window, once: AfterFirstFrame runs a moment after the loop next
// waits. The frame has then been sent; the moment lets the display draw it before the sound
// libraries load and the device and its buses are opened beside it. A player asks for no
// sound so soon, and one asked for sooner waits for the device.
constexpr int FRAME_GRACE_MS = 100;

class FirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            QCoreApplication* qapp = QCoreApplication::instance();
            qapp->removeEventFilter(this);
            deleteLater();
            // Once everything that frame brought is done: the loop waits for more.
            QObject::connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, qapp,
                [qapp] { QTimer::singleShot(FRAME_GRACE_MS, qapp, [] { AfterFirstFrame(); }); },
                Qt::SingleShotConnection);
        }
        return false;
    }
};

// The libraries load after the first frame, or soon after the application starts (unless
// the device's opening loads them already, or there is no device).
void Preload()
{
    switch (WhenLibsLoad()) {
    case LibsLoad::AfterFirstFrame: {
        QCoreApplication* qapp = QCoreApplication::instance();
        qapp->installEventFilter(new FirstFrame(qapp));
        break;
    }
    case LibsLoad::Soon:
        PreloadSoundLibs();
        break;
    case LibsLoad::WithDevice:
    case LibsLoad::Never:
        break;
    }
}

}  // namespace
Q_COREAPP_STARTUP_FUNCTION(Preload)

}  // namespace vt::mm
