#pragma once

// Processes that only spin, for as long as the object lives: a busy machine
// for the tests and figures that must hold on one.
//
// BusyProcesses spins beside the caller wherever the system puts it.
// BusyMachine makes a small busy machine out of a large one: it pins the
// calling thread (and so every thread and process it starts from then on)
// to two of its processors and spins there, so that the caller shares two
// cores with the busy processes, as on a busy two-core machine. The pins
// are undone when it goes.

#include <csignal>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (;;)
                    __asm__ volatile("" ::: "memory"); // spins, and is not optimised away
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyProcesses()
    {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> m_pids;
};

class PinnedToTwoCores {
public:
    PinnedToTwoCores()
    {
        if (sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        cpu_set_t two;
        CPU_ZERO(&two);
        int chosen = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &two);
                ++chosen;
            }
        }
        m_pinned = sched_setaffinity(0, sizeof two, &two) == 0;
    }
    ~PinnedToTwoCores()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    PinnedToTwoCores(const PinnedToTwoCores&) = delete;
    PinnedToTwoCores& operator=(const PinnedToTwoCores&) = delete;

private:
    cpu_set_t m_before{};
    bool m_pinned = false;
};

class BusyMachine {
public:
    explicit BusyMachine(int busyProcesses)
        : m_busy(busyProcesses)
    {
    }

private:
    PinnedToTwoCores m_pinned; // first: the busy processes start pinned
    BusyProcesses m_busy;
};
