// The hand-over from the audio thread to the UI thread's event loop, and the sound libraries
// loading beside the application's start.
#include <QCoreApplication>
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
// The program asks for its audio device soon after its application starts.
void Preload() { PreloadSoundLibs(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(Preload)

}  // namespace vt::mm
