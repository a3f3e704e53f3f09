// The one QApplication of the store tests, with the layer's Japanese font.
#include "tests/store/store_fixture.h"
#include "tests/support/qtapp.h"

void StartQt() { StartTestQt(); }
