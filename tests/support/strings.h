// The program's Japanese string table as one resource, to put in a test's own table.
#pragma once

#include "platform/winapi.h"

extern const VtResource vtProgramStrings;
