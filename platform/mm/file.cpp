// Opening the sound files the program names: never blocking, and only regular files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/mm/internal.h"

namespace vt::mm {

SoundFile OpenSoundFile(const char* path)
{
    // O_NONBLOCK: a FIFO with no writer, or a device that waits for its line, returns at once
    // instead of holding up the caller in open().
    const int fd = open(FilePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {-1, errno == ENOENT || errno == ENOTDIR ? SoundFile::Missing : SoundFile::Unusable};
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return {-1, SoundFile::Unusable};
    }
    return {fd, SoundFile::Regular};
}

bool ReadSoundFile(int fd, size_t limit, std::vector<unsigned char>& data)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit)
        return false;
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // shorter than its size: cut while we read
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace vt::mm
