#include "monitor/link/virtualtargetptyserver.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The longest the server sleeps before it looks at its stop flag again.
constexpr std::chrono::milliseconds kLongestSleep{5};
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
}

VirtualTargetPtyServer::~VirtualTargetPtyServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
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
        m_target.SetPower(true, VirtualTarget::Clock::now());
}

void VirtualTargetPtyServer::Serve()
{
    using Clock = VirtualTarget::Clock;
    while (!m_stop) {
        auto sleep = std::chrono::duration_cast<Clock::duration>(kLongestSleep);
        {
            std::lock_guard lock(m_mutex);
            FollowHostBaudRate();
            const auto now = Clock::now();
            while (const auto byte = m_target.TakeArrivedByte(now)) {
                const auto value = static_cast<unsigned char>(*byte);
                if (write(m_master, &value, 1) != 1)
                    break; // the host's queue is full: the byte is lost, as on an overrun
            }
            if (const auto next = m_target.NextEventTime())
                sleep = std::clamp(*next - now, Clock::duration::zero(), sleep);
        }
        pollfd fd{m_master, POLLIN, 0};
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sleep);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(sleep - seconds).count())};
        if (ppoll(&fd, 1, &timeout, nullptr) > 0 && (fd.revents & POLLIN)) {
            unsigned char buffer[64];
            const ssize_t count = read(m_master, buffer, sizeof buffer);
            std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            for (ssize_t i = 0; i < count; ++i)
                m_target.Receive(buffer[i], now);
        }
    }
}
