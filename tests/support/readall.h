// Everything a test reads from a pipe, to its end.
#pragma once

#include <unistd.h>

#include <string>

namespace vt::testing {

// What fd gives until its writers have closed it; fd is closed.
inline std::string ReadToEnd(int fd)
{
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fd);
    return out;
}

}  // namespace vt::testing
