#include "monitor/support/virtualtargetptyserver.h"

#include "monitor/link/runqueuedelay.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
// The longest the server sleeps before it looks at its stop flag again.
constexpr std::chrono::milliseconds kLongestSleep{5};
// Lateness of the thread's wake-ups that the target's clock lets pass: well
// under the listening gap, and above the usual jitter of a timed wait.
constexpr std::chrono::milliseconds kTolerableLateness{1};
// The device's rate until a host sets it up.
constexpr speed_t kUntouchedSpeed = B50;

std::int32_t BaudRateOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}
} // namespace

VirtualTargetPtyServer::VirtualTargetPtyServer(VirtualTargetOptions options)
    : m_target(options)
{
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, kUntouchedSpeed);
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        return;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_devicePath = QString::fromLocal8Bit(name);
    m_thread = std::thread([this] { Serve(); });
    // The target is a chip with a clock of its own, which a busy machine does
    // not hold up. Where the system allows it, the thread that plays it runs
    // ahead of ordinary work, so that on a busy machine it is the host that
    // runs late, not the target. (It spends nearly all its time asleep.)
    sched_param realTime{};
    realTime.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(m_thread.native_handle(), SCHED_FIFO, &realTime);
}

VirtualTargetPtyServer::~VirtualTargetPtyServer()
{
    Vanish();
}

void VirtualTargetPtyServer::Vanish()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
    m_master = m_slave = -1;
}

void VirtualTargetPtyServer::FollowHostBaudRate()
{
    termios settings{};
    if (tcgetattr(m_master, &settings) != 0 || cfgetospeed(&settings) == kUntouchedSpeed)
        return;
    m_target.SetBaudRate(BaudRateOf(cfgetospeed(&settings)));
    if (!m_target.Powered())
        m_target.SetPower(true, m_targetTime);
}

VirtualTarget::TimePoint VirtualTargetPtyServer::TargetNow()
{
    std::lock_guard lock(m_mutex);
    return std::max(m_targetTime, VirtualTarget::Clock::now() - m_lag);
}

// The server wakes as soon as the host has written, so a byte found now
// began to cross the line now (or once the byte before it had crossed), and
// reaches the target one byte time later, as on a real line.
void VirtualTargetPtyServer::ReceiveWaitingInput(VirtualTarget::TimePoint now)
{
    unsigned char buffer[64];
    const ssize_t count = read(m_master, buffer, sizeof buffer);
    for (ssize_t i = 0; i < count; ++i) {
        m_inputLineFree = std::max(now, m_inputLineFree) + m_target.ByteTime();
        m_target.Receive(buffer[i], m_inputLineFree);
    }
}

// The target runs on a clock of its own that follows the real one, except
// that it stands still while the server is late: when the thread wakes
// after a byte was due, the byte goes out now and the target's time is set
// back to that byte's time. A server that was not scheduled for a while
// (a busy machine) then never moves the target past its listening gap
// behind the host's back. Lateness within kTolerableLateness is let pass.
void VirtualTargetPtyServer::SendDueOutput(VirtualTarget::TimePoint realNow, VirtualTarget::TimePoint targetNow)
{
    auto next = m_target.NextEventTime();
    while (next && *next <= targetNow) {
        m_target.AdvanceTo(*next);
        m_targetTime = std::max(m_targetTime, *next);
        // What reaches the host at one moment goes in one write, so that a
        // packet or a whole frame arrives in one piece.
        std::vector<unsigned char> due;
        while (const auto byte = m_target.TakeArrivedByte(*next))
            due.push_back(*byte);
        // A full queue on the host's side loses what does not fit, as an overrun does.
        if (!due.empty())
            [[maybe_unused]] const auto written = write(m_master, due.data(), due.size());
        if (!due.empty() && realNow - m_lag > *next + kTolerableLateness) {
            m_lag = realNow - *next;
            return; // the target's time stops at the byte that went out late
        }
        next = m_target.NextEventTime();
    }
    m_targetTime = std::max(m_targetTime, targetNow);
}

// The host's bytes came when the server's wait for them ended, not when
// its thread next got to run: on a busy machine that can be milliseconds
// later, and the system's account of the delay (RunQueueDelaySoFar) tells
// how many. A UART has a byte when it arrives whatever its program is doing;
// dating it by the thread's wake-up would blame the host for the server's
// own scheduling. Never earlier than the wait began. Input found without a
// wait came at some moment since the last look, and is dated now.
void VirtualTargetPtyServer::Serve()
{
    using Clock = VirtualTarget::Clock;
    m_targetTime = Clock::now();
    std::optional<Clock::time_point> inputCame;
    while (!m_stop) {
        auto sleep = std::chrono::duration_cast<Clock::duration>(kLongestSleep);
        {
            std::lock_guard lock(m_mutex);
            FollowHostBaudRate();
            const auto realNow = Clock::now();
            SendDueOutput(realNow, std::max(m_targetTime, inputCame.value_or(realNow) - m_lag));
            ReceiveWaitingInput(m_targetTime);
            SendDueOutput(realNow, std::max(m_targetTime, realNow - m_lag));
            if (const auto upcoming = m_target.NextEventTime())
                sleep = std::clamp(*upcoming - m_targetTime, Clock::duration::zero(), sleep);
        }
        pollfd fd{m_master, POLLIN, 0};
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sleep);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(sleep - seconds).count())};
        const auto delayBefore = RunQueueDelaySoFar();
        const auto waitBegan = Clock::now();
        const int ready = ppoll(&fd, 1, &timeout, nullptr);
        inputCame.reset();
        if (ready > 0 && (fd.revents & POLLIN) != 0)
            inputCame = std::max(waitBegan, Clock::now() - (RunQueueDelaySoFar() - delayBefore));
    }
}
