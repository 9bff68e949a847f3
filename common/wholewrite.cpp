#include "common/wholewrite.h"

#include <cerrno>

#include <unistd.h>

int WriteWhole(int descriptor, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(descriptor, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        if (wrote == 0)
            return EIO;
        done += std::size_t(wrote);
    }
    return 0;
}
