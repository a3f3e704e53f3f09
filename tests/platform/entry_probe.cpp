// A program on the layer's own main that reports what its WinMain received. With the
// argument "hold" it stays until its standard input closes, holding the single-instance lock;
// with "signals" it tells a third line, how the signals that end a session are handled.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/winapi.h"

int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int show)
{
    std::printf("instance=%d prev=%d show=%d rtl=%d font=%s\n", instance != nullptr,
                prev != nullptr, show, QGuiApplication::isRightToLeft() ? 1 : 0,
                QApplication::font().family().toUtf8().constData());
    std::printf("cmd=[%s] qt=%s\n", cmdLine,
                QCoreApplication::translate("QFileSystemModel", "Name").toUtf8().constData());
    if (std::strstr(cmdLine, "signals")) {
        // What became of the signals that end a session: caught, left ignored, or default.
        for (auto [sig, name] : {std::pair{SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGINT, "INT"}}) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            std::printf("%s=%s ", name, now.sa_handler == SIG_IGN   ? "ignored"
                                        : now.sa_handler == SIG_DFL ? "default"
                                                                    : "caught");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    if (std::strstr(cmdLine, "hold")) {
        char c;
        while (read(0, &c, 1) > 0) {
        }
    }
    return 7;
}
