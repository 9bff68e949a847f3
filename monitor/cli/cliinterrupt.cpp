#include "monitor/cli/cliinterrupt.h"

#include "monitor/cli/cliarguments.h"

#include <atomic>
#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
std::atomic<int> g_interrupts{0};
std::atomic<int> g_port{-1};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");

// Only async-signal-safe calls here: ioctl, write, _exit.
void OnInterrupt(int /*signal*/)
{
    if (g_interrupts.fetch_add(1) == 0) {
        static const char kStopping[] = "tulvar-cli: stopping; Ctrl+C again ends at once\n";
        (void)!write(STDERR_FILENO, kStopping, sizeof kStopping - 1);
        return;
    }
    const int port = g_port.load();
    if (port >= 0) {
        // As the orderly close: the supply (RTS) first, then DTR.
        int line = TIOCM_RTS;
        (void)ioctl(port, TIOCMBIC, &line);
        line = TIOCM_DTR;
        (void)ioctl(port, TIOCMBIC, &line);
    }
    static const char kMessage[] = "tulvar-cli: interrupted, lines dropped\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(kExitInterrupted);
}
} // namespace

void InstallTulvarInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void RequestTulvarInterrupt()
{
    g_interrupts.fetch_add(1);
}

bool TulvarInterruptRequested()
{
    return g_interrupts.load() > 0;
}

void SetTulvarInterruptPort(int descriptor)
{
    g_port.store(descriptor);
}
