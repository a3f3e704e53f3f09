// The hand-over from the audio thread to the UI thread's event loop.
#include <QCoreApplication>
#include <QMetaObject>

#include "platform/mm/internal.h"

namespace vt::mm {

bool RunOnUiThread(void (*fn)(unsigned), unsigned arg)
{
    QCoreApplication* qapp = QCoreApplication::instance();
    if (!qapp)
        return false;
    return QMetaObject::invokeMethod(qapp, [fn, arg] { fn(arg); }, Qt::QueuedConnection);
}

}  // namespace vt::mm
