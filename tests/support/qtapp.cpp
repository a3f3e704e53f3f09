/*
 * Sets up the one QApplication that tests share; calls after the first find it and return at once.
 */
#include "tests/support/qtapp.h"

#include <QApplication>

#include "platform/user/internal.h"

void StartTestQt()
{
    // QApplication keeps references to argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "vitrel_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vt::InitFonts();
}
