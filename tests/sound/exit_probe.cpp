// A program that starts loading the sound libraries and ends after the given number of
// microseconds, with status 3: the way a second copy of vitr ends while its libraries are
// still loading.
#include <unistd.h>

#include <cstdlib>

#include "platform/mm/internal.h"

int main(int argc, char** argv)
{
    vt::mm::PreloadSoundLibs();
    if (argc > 1)
        usleep(std::atoi(argv[1]));
    return 3;
}
