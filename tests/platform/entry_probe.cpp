// A program on the layer's own main that reports what its WinMain received. With the
// argument "hold" it stays until its standard input closes, holding the single-instance lock.
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <cstdio>
#include <cstring>

#include "platform/winapi.h"

int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int show)
{
    std::printf("instance=%d prev=%d show=%d rtl=%d font=%s\n", instance != nullptr,
                prev != nullptr, show, QGuiApplication::isRightToLeft() ? 1 : 0,
                QApplication::font().family().toUtf8().constData());
    std::printf("cmd=[%s] qt=%s\n", cmdLine,
                QCoreApplication::translate("QFileSystemModel", "Name").toUtf8().constData());
    std::fflush(stdout);
    if (std::strstr(cmdLine, "hold")) {
        char c;
        while (read(0, &c, 1) > 0) {
        }
    }
    return 7;
}
