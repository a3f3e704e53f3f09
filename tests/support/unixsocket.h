// A Unix socket bound at a path, as a server's: the tests' stand-in for a sound server.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vt::testing {

// A socket bound at path (not yet listening), or -1.
inline int BoundSocket(const std::string& path)
{
    sockaddr_un a{};
    if (path.size() >= sizeof a.sun_path)
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace vt::testing
