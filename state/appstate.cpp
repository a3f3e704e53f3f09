#include "state/appstate.h"

// Zero at process start, like every field of the record.
AppState app;
