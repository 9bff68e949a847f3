#include "programmer/cli/interrupt.h"

#include "programmer/cli/cliarguments.h"

#include <atomic>
#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
std::atomic<int> g_interrupts{0};
std::atomic<int> g_portDescriptor{-1};
bool g_terminal = false;  // standard error is a terminal: clear the progress bar first

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");

// Only async-signal-safe calls here: ioctl, write, _exit.
void OnInterrupt(int /*signal*/)
{
    if (g_terminal)
        (void)!write(STDERR_FILENO, "\r\x1b[K", 4);
    if (g_interrupts.fetch_add(1) == 0) {
        static const char kStopping[] = "orsenk-cli: stopping; Ctrl+C again ends at once\n";
        (void)!write(STDERR_FILENO, kStopping, sizeof kStopping - 1);
        return;
    }
    const int port = g_portDescriptor.load();
    if (port >= 0) {
        // As the end of a connection: RTS first, then DTR; the clock low.
        int line = TIOCM_RTS;
        (void)ioctl(port, TIOCMBIC, &line);
        line = TIOCM_DTR;
        (void)ioctl(port, TIOCMBIC, &line);
        (void)ioctl(port, TIOCCBRK, 0);
    }
    static const char kMessage[] = "orsenk-cli: interrupted, lines dropped\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(kExitInterrupted);
}
} // namespace

void InstallInterruptHandler(bool stderrIsTerminal)
{
    g_terminal = stderrIsTerminal;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // A closed pipe shows as EPIPE on the write, which stops the command
    // through RequestInterrupt instead of ending the process unannounced.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void RequestInterrupt()
{
    g_interrupts.fetch_add(1);
}

bool InterruptRequested()
{
    return g_interrupts.load() > 0;
}

void SetInterruptPortDescriptor(int descriptor)
{
    g_portDescriptor.store(descriptor);
}
