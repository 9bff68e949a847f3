#pragma once

// Serves a virtual target on the master side of a pseudo-terminal pair, so
// that the monitor talks to it through a real serial device (the slave side,
// "/dev/pts/N") with all of the serial port's own behaviour.
//
// The target runs on a thread of its own. A pseudo-terminal has no RTS
// line, so the target is powered when the host first sets up the device
// (the device starts at a rate no host asks for), before its first frame;
// it then paces its bytes at the baud rate the host has set. Anything that reads the target goes through
// WithTarget, which holds the server's lock.

#include "monitor/link/virtualtarget.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

class VirtualTargetPtyServer {
public:
    explicit VirtualTargetPtyServer(VirtualTargetOptions options = {});
    ~VirtualTargetPtyServer();
    VirtualTargetPtyServer(const VirtualTargetPtyServer&) = delete;
    VirtualTargetPtyServer& operator=(const VirtualTargetPtyServer&) = delete;

    // Empty when no pseudo-terminal could be had.
    QString DevicePath() const { return m_devicePath; }

    // The device goes away under the host, as a USB adapter pulled out.
    void Vanish();

    // The target's own clock, which stands still while the server runs late
    // (see Serve): the times in the target's logs are on this clock. This is
    // where it stood when the server last looked.
    VirtualTarget::TimePoint TargetTime()
    {
        std::lock_guard lock(m_mutex);
        return m_targetTime;
    }
    // Where the target's clock stands now.
    VirtualTarget::TimePoint TargetNow();

    template <typename Function>
    auto WithTarget(Function function)
    {
        std::lock_guard lock(m_mutex);
        return function(m_target);
    }

private:
    void Serve();
    void SendDueOutput(VirtualTarget::TimePoint realNow, VirtualTarget::TimePoint targetNow);
    void ReceiveWaitingInput(VirtualTarget::TimePoint now);
    void FollowHostBaudRate();

    std::mutex m_mutex;
    VirtualTarget m_target;
    VirtualTarget::TimePoint m_targetTime{};
    VirtualTarget::Clock::duration m_lag{}; // how far the target's clock stays behind the real one
    VirtualTarget::TimePoint m_inputLineFree{}; // the host's last byte has crossed the line
    int m_master = -1;
    int m_slave = -1;
    QString m_devicePath;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
