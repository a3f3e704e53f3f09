// The one QApplication of a test executable, started as the layer's main starts it.
#pragma once

void StartTestQt();
