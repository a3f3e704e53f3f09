// The program's Japanese string table, for tests that bring a resource table of their own.
// Compiled in the program's code page, as the program's resource files are.
#include "tests/support/strings.h"

#ifdef VT_BUILD16
#define R(text) text
#else
#define R(text) u"" text
#endif
#define E(text) R(text)  // the English table is not used here
#define COUNT_OF(m) ((int)(sizeof m / sizeof m[0]))
#include "resources/strings.inc"

extern const VtResource vtProgramStrings = {VT_RT_STRING, nullptr, japaneseStrings,
                                            COUNT_OF(japaneseStrings),
                                            MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)};
