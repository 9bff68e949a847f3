#include "modemlinefake.h"

#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <mutex>
#include <utility>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace ModemLineFake {
namespace {

struct State {
    std::mutex mutex;
    bool watching = false;
    dev_t device = 0;
    int lines = 0;
    bool breakOn = false;
    Dsr dsr = Dsr::Off;
    int failWith = 0;
    std::vector<Call> calls;
    long count = 0;
};

State& Fake()
{
    static State state;
    return state;
}

bool IsModemRequest(unsigned long request)
{
    switch (request) {
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET:
    case TIOCMGET:
    case TIOCSBRK:
    case TIOCCBRK:
        return true;
    default:
        return false;
    }
}

bool IsWatched(int fd)
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    if (!state.watching)
        return false;
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == state.device;
}

int Answer(unsigned long request, void* argument)
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    constexpr int kOutputs = TIOCM_RTS | TIOCM_DTR;
    int* bits = static_cast<int*>(argument);
    const bool handsInBits = request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET;
    state.calls.push_back(Call{request, handsInBits && bits ? *bits : 0});
    ++state.count;
    if (state.failWith != 0) {
        errno = state.failWith;
        return -1;
    }
    if ((handsInBits || request == TIOCMGET) && !bits) {
        errno = EFAULT;
        return -1;
    }
    switch (request) {
    case TIOCMBIS:
        state.lines |= *bits & kOutputs;
        break;
    case TIOCMBIC:
        state.lines &= ~*bits;
        break;
    case TIOCMSET:
        state.lines = *bits & kOutputs;
        break;
    case TIOCMGET: {
        const bool dsr = state.dsr == Dsr::On || (state.dsr == Dsr::FollowsDtr && (state.lines & TIOCM_DTR));
        *bits = state.lines | (dsr ? TIOCM_DSR : 0);
        break;
    }
    case TIOCSBRK:
        state.breakOn = true;
        break;
    case TIOCCBRK:
        state.breakOn = false;
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

bool Watch(const QString& devicePath)
{
    struct stat status {};
    if (stat(QFile::encodeName(devicePath).constData(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    state.watching = true;
    state.device = status.st_rdev;
    state.lines = 0;
    state.breakOn = false;
    state.dsr = Dsr::Off;
    state.failWith = 0;
    state.calls.clear();
    state.count = 0;
    return true;
}

void StopWatching()
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    state.watching = false;
}

std::vector<Call> TakeCalls()
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.calls, {});
}

long CallCount()
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    return state.count;
}

int Lines()
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    return state.lines;
}

bool BreakOn()
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    return state.breakOn;
}

void SetLines(int bits, bool breakOn)
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    state.lines = bits & (TIOCM_RTS | TIOCM_DTR);
    state.breakOn = breakOn;
}

void SetDsr(Dsr dsr)
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    state.dsr = dsr;
}

void FailWith(int error)
{
    State& state = Fake();
    std::lock_guard lock(state.mutex);
    state.failWith = error;
}

} // namespace ModemLineFake

// Takes the place of the C library's ioctl for the whole program. The third
// argument, a pointer, an int or nothing, is passed on as it came: on the
// platforms this runs on each of them travels in the same register.
extern "C" int ioctl(int fd, unsigned long request, ...) __THROW
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (ModemLineFake::IsModemRequest(request) && ModemLineFake::IsWatched(fd))
        return ModemLineFake::Answer(request, argument);
    using Ioctl = int (*)(int, unsigned long, ...);
    static const Ioctl system = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    return system(fd, request, argument);
}
