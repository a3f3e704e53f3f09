// The one QApplication of the store tests, with the layer's Japanese font.
#include <QApplication>

#include "platform/user/internal.h"
#include "tests/store/store_fixture.h"

void StartQt()
{
    static int argc = 1;
    static char name[] = "store_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        vt::InitFonts();
    }
}
