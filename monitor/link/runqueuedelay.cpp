#include "monitor/link/runqueuedelay.h"

#ifdef __linux__
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Opened once for each thread that asks: the file names the thread that
// opened it.
class SchedStatFile {
public:
    SchedStatFile()
        : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
    }
    ~SchedStatFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SchedStatFile(const SchedStatFile&) = delete;
    SchedStatFile& operator=(const SchedStatFile&) = delete;

    // "time run, time waited to run, slices" in nanoseconds.
    std::chrono::nanoseconds Waited() const
    {
        char text[96] = {};
        if (m_fd < 0 || ::pread(m_fd, text, sizeof text - 1, 0) <= 0)
            return {};
        char* end = nullptr;
        std::strtoull(text, &end, 10);
        return std::chrono::nanoseconds(static_cast<long long>(std::strtoull(end, nullptr, 10)));
    }

private:
    int m_fd;
};
} // namespace

std::chrono::nanoseconds RunQueueDelaySoFar()
{
    thread_local const SchedStatFile file;
    return file.Waited();
}
#else
std::chrono::nanoseconds RunQueueDelaySoFar()
{
    return {};
}
#endif
