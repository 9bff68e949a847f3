#include "common/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
std::atomic<int> g_interrupts{0};
std::atomic<int> g_portDescriptor{-1};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free flags");

// Written once at installation, before any signal can come: the handler
// only reads them.
struct HandlerTexts {
    char stopping[96] = {};
    int stoppingLength = 0;
    char interrupted[96] = {};
    int interruptedLength = 0;
    int exitStatus = 1;
    bool clearTerminalLine = false;
};
HandlerTexts g_texts;

int Compose(char (&buffer)[96], const char* program, const char* text)
{
    const int length = std::snprintf(buffer, sizeof buffer, "%s: %s\n", program, text);
    return length < 0 ? 0 : length < static_cast<int>(sizeof buffer) ? length : static_cast<int>(sizeof buffer) - 1;
}

// Only async-signal-safe calls here: ioctl, write, _exit.
void OnInterrupt(int /*signal*/)
{
    if (g_texts.clearTerminalLine)
        (void)!write(STDERR_FILENO, "\r\x1b[K", 4);
    if (g_interrupts.fetch_add(1) == 0) {
        (void)!write(STDERR_FILENO, g_texts.stopping, static_cast<size_t>(g_texts.stoppingLength));
        return;
    }
    const int port = g_portDescriptor.load();
    if (port >= 0) {
        // As the orderly close: RTS (the supply) first, then DTR; TXD low.
        int line = TIOCM_RTS;
        (void)ioctl(port, TIOCMBIC, &line);
        line = TIOCM_DTR;
        (void)ioctl(port, TIOCMBIC, &line);
        (void)ioctl(port, TIOCCBRK, 0);
    }
    (void)!write(STDERR_FILENO, g_texts.interrupted, static_cast<size_t>(g_texts.interruptedLength));
    _exit(g_texts.exitStatus);
}
} // namespace

void InstallInterruptHandler(const InterruptHandling& handling)
{
    g_texts.stoppingLength = Compose(g_texts.stopping, handling.program, "stopping; Ctrl+C again ends at once");
    g_texts.interruptedLength = Compose(g_texts.interrupted, handling.program, "interrupted, lines dropped");
    g_texts.exitStatus = handling.exitStatus;
    g_texts.clearTerminalLine = handling.clearTerminalLine;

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
