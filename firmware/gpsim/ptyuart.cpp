// A gpsim module that joins a simulated PIC's serial pins to a
// pseudo-terminal, so a program on the host talks to the simulated chip as
// it would to a real one on a serial port.
//
//   module library /absolute/path/libtulvar_ptyuart.so
//   module load ptyuart line
//   line.txpin = "portb2"      ; the chip's transmit pin (it talks, we listen)
//   line.rxpin = "portb1"      ; the chip's receive pin (we drive it)
//   line.baud = 9600
//   line.link = "/tmp/target"  ; a symlink to the pseudo-terminal's device
//   line.seconds = 60          ; stop the simulation after this long (0: never)
//   line.noise = "/tmp/noise"  ; bytes written to this file go to the chip
//                              ; at half the baud rate (so it sees framing
//                              ; errors); the module removes the file
//   line.timed = "/tmp/timed"  ; lines "AFTER_US HEX" in this file, a host's
//                              ; request as slow as that on the chip's own
//                              ; clock: the first byte goes AFTER_US into a
//                              ; quiet after the chip's last byte, each
//                              ; further one AFTER_US after the chip's
//                              ; answer to the one before (or after the one
//                              ; before, when no answer came); the module
//                              ; removes the file
//   line.log = "/tmp/line.log" ; every byte on the line, with its simulated
//                              ; and wall-clock times and who sent it (also
//                              ; PTYUART_LOG=/tmp/line.log in the environment)
//   run
//   quit
//
// Bytes go both ways at the baud rate as 8N1 frames on the pins. The
// instruction clock is read afresh every pacing period: a chip on its
// internal oscillator runs at what OSCCON selects, which its program sets
// after the start. The simulation is held to the wall clock: every 200 us of simulated time the
// module waits until the wall clock has caught up, and then moves bytes
// between the pseudo-terminal and the pins.
//
// The transmit pin is read as the chip drives it, not as the node sees it:
// gpsim 0.31 does not put the USART's output on the node while the pin's
// TRIS bit is 1, which is the setting the data sheets ask for.

#include <modules.h>
#include <processor.h>
#include <stimuli.h>
#include <gpsim_time.h>
#include <breakpoints.h>
#include <value.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPacingSeconds = 200e-6;
// How far the simulation may fall behind the wall clock before it stops
// trying to catch up (a descheduled process would otherwise run in a burst).
constexpr double kLargestLagSeconds = 0.002;

// Calls one member function from a cycle-counter break.
class CycleCallback : public TriggerObject {
public:
    template <class F>
    explicit CycleCallback(F f) : m_f(std::move(f)) {}
    void callback() override { m_f(); }
    void callback_print() override {}
private:
    std::function<void()> m_f;
};

// Listens on the node of the chip's transmit pin; every change of the node
// (the chip's pin module updates it on every change of its source) makes
// the module look at the pin's own driving state.
class TxListener : public stimulus {
public:
    explicit TxListener(std::function<void()> onChange)
        : stimulus("ptyuart_tx_listener", 0.0, 1e8), m_onChange(std::move(onChange)) {}
    void set_nodeVoltage(double v) override
    {
        nodeVoltage = v;
        m_onChange();
    }
private:
    std::function<void()> m_onChange;
};

// Drives the chip's receive pin: a low-impedance source at 0 V or 5 V.
class RxDriver : public stimulus {
public:
    RxDriver() : stimulus("ptyuart_rx_driver", 5.0, 150.0)
    {
        bDriving = true;
        bDrivingState = true;
    }
    void drive(bool high)
    {
        if (high == bDrivingState)
            return;
        bDrivingState = high;
        Vth = high ? 5.0 : 0.0;
        if (snode)
            snode->update();
    }
};

class PtyUart : public Module {
public:
    explicit PtyUart(const char* name)
        : Module(name, "serial pins to a pseudo-terminal"),
          m_txPinName("txpin", "portb2", "the chip's transmit pin"),
          m_rxPinName("rxpin", "portb1", "the chip's receive pin"),
          m_link("link", "", "symlink to the pseudo-terminal"),
          m_baud("baud", 9600, "bits per second"),
          m_seconds("seconds", 0, "run time in seconds, 0 for ever"),
          m_noise("noise", "", "file of bytes to send at half the baud rate"),
          m_timed("timed", "", "file of a request's bytes to send as a slow host would"),
          m_logPath("log", "", "file that records every byte on the line"),
          m_pace([this] { Pace(); }),
          m_txSample([this] { FinishTxByte(); }),
          m_rxEdge([this] { NextRxBit(); })
    {
        addSymbol(&m_txPinName);
        addSymbol(&m_rxPinName);
        addSymbol(&m_link);
        addSymbol(&m_baud);
        addSymbol(&m_seconds);
        addSymbol(&m_noise);
        addSymbol(&m_timed);
        addSymbol(&m_logPath);
        // Everything else waits for the attributes: the first pacing break
        // comes once the simulation runs.
        get_cycles().set_break(get_cycles().get() + 1, &m_pace);
    }

    ~PtyUart() override
    {
        removeSymbol(&m_txPinName);
        removeSymbol(&m_rxPinName);
        removeSymbol(&m_link);
        removeSymbol(&m_baud);
        removeSymbol(&m_seconds);
        removeSymbol(&m_noise);
        removeSymbol(&m_timed);
        removeSymbol(&m_logPath);
        Unlink();
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
        if (m_log)
            std::fclose(m_log);
    }

    static Module* construct(const char* name) { return new PtyUart(name); }

private:
    bool Start()
    {
        Processor* cpu = get_active_cpu();
        if (!cpu) {
            std::fprintf(stderr, "ptyuart: no processor\n");
            return false;
        }
        m_txPin = dynamic_cast<IOPIN*>(cpu->findSymbol(m_txPinName.getVal()));
        m_rxPin = dynamic_cast<IOPIN*>(cpu->findSymbol(m_rxPinName.getVal()));
        if (!m_txPin || !m_rxPin) {
            std::fprintf(stderr, "ptyuart: no pin %s or %s on %s\n", m_txPinName.getVal(),
                         m_rxPinName.getVal(), cpu->name().c_str());
            return false;
        }
        if (!OpenPty())
            return false;
        FollowClock();

        m_txNode = new Stimulus_Node("ptyuart_tx");
        m_txNode->attach_stimulus(m_txPin);
        m_txListener = new TxListener([this] { TxChanged(); });
        m_txNode->attach_stimulus(m_txListener);
        m_rxNode = new Stimulus_Node("ptyuart_rx");
        m_rxDriver = new RxDriver();
        m_rxNode->attach_stimulus(m_rxPin);
        m_rxNode->attach_stimulus(m_rxDriver);
        m_rxNode->update();
        m_txLevel = m_txPin->getDrivingState();

        m_startCycle = get_cycles().get();
        m_lastCycle = m_startCycle;
        m_startWall = Clock::now();
        std::string log = m_logPath.getVal();
        if (log.empty() && std::getenv("PTYUART_LOG"))
            log = std::getenv("PTYUART_LOG");
        if (!log.empty())
            m_log = std::fopen(log.c_str(), "w");
        return true;
    }

    bool OpenPty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            std::perror("ptyuart: pseudo-terminal");
            return false;
        }
        const char* slaveName = ptsname(m_master);
        // The module keeps the far end open itself: the line then stays up
        // while the program on the host closes and opens it again, and it is
        // raw (no echo, no line editing) before anyone configures it.
        m_slave = open(slaveName, O_RDWR | O_NOCTTY);
        termios tio{};
        if (m_slave < 0 || tcgetattr(m_slave, &tio) != 0) {
            std::perror("ptyuart: pseudo-terminal");
            return false;
        }
        cfmakeraw(&tio);
        tcsetattr(m_slave, TCSANOW, &tio);
        const std::string link = m_link.getVal();
        if (!link.empty()) {
            unlink(link.c_str());
            if (symlink(slaveName, link.c_str()) != 0) {
                std::perror("ptyuart: link");
                return false;
            }
            m_linked = link;
        }
        std::printf("ptyuart: %s at %lld baud, %.0f cycles a second\n", slaveName, static_cast<long long>(m_baud.getVal()), get_cycles().instruction_cps());
        std::fflush(stdout);
        return true;
    }

    void Unlink()
    {
        if (!m_linked.empty())
            unlink(m_linked.c_str());
        m_linked.clear();
    }

    void Stop()
    {
        Unlink();
        get_bp().halt();
    }

    // The instruction clock as the processor runs now, and what follows
    // from it.
    void FollowClock()
    {
        const double cps = get_cycles().instruction_cps();
        if (cps <= 0 || cps == m_cps)
            return;
        m_cps = cps;
        m_bitCycles = m_cps / static_cast<double>(m_baud.getVal());
        m_paceCycles = std::max<guint64>(1, static_cast<guint64>(m_cps * kPacingSeconds));
    }

    // Every pacing period: hold the simulation to the wall clock, stop when
    // the time is up, and move bytes.
    void Pace()
    {
        if (!m_started) {
            m_started = true;
            if (!Start()) {
                Stop();
                return;
            }
        }
        const guint64 now = get_cycles().get();
        m_simSeconds += static_cast<double>(now - m_lastCycle) / m_cps;
        m_lastCycle = now;
        FollowClock();
        const double simSeconds = m_simSeconds;
        const auto wall = std::chrono::duration<double>(Clock::now() - m_startWall).count();
        if (simSeconds > wall)
            std::this_thread::sleep_for(std::chrono::duration<double>(simSeconds - wall));
        else if (wall - simSeconds > kLargestLagSeconds)
            m_startWall += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(wall - simSeconds - kLargestLagSeconds));
        if (m_seconds.getVal() > 0 && simSeconds >= static_cast<double>(m_seconds.getVal())) {
            Stop();
            return;
        }
        ReadHostBytes();
        SendTimedByte();
        get_cycles().set_break(get_cycles().get() + m_paceCycles, &m_pace);
    }

    void ReadHostBytes()
    {
        unsigned char buffer[64];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
            m_rxQueue.push_back({buffer[i], 1});
        ReadNoise();
        if (!m_rxQueue.empty() && m_rxBit < 0)
            StartRxByte();
    }

    // Every 50 ms of simulated time: the bytes of the noise file, if it is
    // there, each to go at half the baud rate, and those of the timed file.
    void ReadNoise()
    {
        if (++m_noiseCheck < 250)
            return;
        m_noiseCheck = 0;
        if (std::FILE* file = OpenAndRemove(m_noise.getVal())) {
            int c;
            while ((c = std::fgetc(file)) != EOF)
                m_rxQueue.push_back({static_cast<unsigned char>(c), 2});
            std::fclose(file);
        }
        if (std::FILE* file = OpenAndRemove(m_timed.getVal())) {
            unsigned long afterUs = 0;
            unsigned int byte = 0;
            while (std::fscanf(file, "%lu %x", &afterUs, &byte) == 2)
                m_timedQueue.push_back({static_cast<unsigned char>(byte), afterUs * 1e-6});
            std::fclose(file);
        }
    }

    // The file opened for reading and gone from its folder (it stays
    // readable), or null.
    static std::FILE* OpenAndRemove(const std::string& path)
    {
        if (path.empty())
            return nullptr;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file)
            std::remove(path.c_str());
        return file;
    }

    // The next timed byte, when its time has come: the first of a request
    // at the first pacing break within a millisecond of its time into a
    // quiet after the chip's last byte (else in the next quiet that long);
    // each further one its time after the answer to the byte before.
    void SendTimedByte()
    {
        if (m_timedQueue.empty() || m_rxBit >= 0 || !m_rxQueue.empty())
            return;
        const bool first = !m_timedFollows;
        if (first && m_txBusy)
            return;
        const guint64 now = get_cycles().get();
        const guint64 since = first ? std::max(m_chipByteEnd, m_startCycle) : m_timedReference;
        const double elapsed = static_cast<double>(now - since) / m_cps;
        const double wanted = m_timedQueue.front().afterSeconds;
        if (elapsed < wanted || (first && elapsed >= wanted + 1e-3))
            return;
        m_rxQueue.push_back({m_timedQueue.front().byte, 1});
        m_timedQueue.pop_front();
        m_timedFollows = !m_timedQueue.empty();
        m_awaitingAnswer = m_timedFollows;
        StartRxByte();
    }

    // Host to chip: a start bit, eight data bits from the lowest, a stop bit,
    // each bit `stretch` times as long as the baud rate makes it.
    void StartRxByte()
    {
        m_rxByte = m_rxQueue.front().byte;
        m_rxStretch = m_rxQueue.front().stretch;
        m_rxQueue.pop_front();
        Log(m_rxStretch == 1 ? "host" : "noise", m_rxByte);
        m_rxBit = 0;
        m_rxStartCycle = get_cycles().get();
        m_rxDriver->drive(false);
        ScheduleRxEdge();
    }

    void ScheduleRxEdge()
    {
        const auto at = m_rxStartCycle + static_cast<guint64>(std::llround((m_rxBit + 1) * m_bitCycles * m_rxStretch));
        get_cycles().set_break(std::max(at, get_cycles().get() + 1), &m_rxEdge);
    }

    void NextRxBit()
    {
        ++m_rxBit;
        if (m_rxBit <= 8) {
            m_rxDriver->drive(((m_rxByte >> (m_rxBit - 1)) & 1) != 0);
            ScheduleRxEdge();
        } else if (m_rxBit == 9) {
            m_rxDriver->drive(true); // stop bit
            ScheduleRxEdge();
        } else {
            if (m_awaitingAnswer)
                m_timedReference = get_cycles().get(); // until an answer ends
            if (!m_rxQueue.empty())
                StartRxByte();
            else
                m_rxBit = -1;
        }
    }

    // Chip to host: a falling edge on an idle line starts a byte; its bits
    // are read from the recorded edges once the middle of the stop bit is due.
    void TxChanged()
    {
        if (!m_txPin)
            return;
        const bool level = m_txPin->getDrivingState();
        if (level == m_txLevel)
            return;
        m_txLevel = level;
        const guint64 now = get_cycles().get();
        if (!m_txBusy) {
            if (level)
                return;
            m_txBusy = true;
            m_txStartCycle = now;
            m_txEdges.clear();
            get_cycles().set_break(now + static_cast<guint64>(std::llround(9.5 * m_bitCycles)), &m_txSample);
            return;
        }
        m_txEdges.push_back({now, level});
    }

    bool TxLevelAt(guint64 cycle) const
    {
        bool level = false; // the start bit
        for (const auto& edge : m_txEdges) {
            if (edge.cycle > cycle)
                break;
            level = edge.level;
        }
        return level;
    }

    void FinishTxByte()
    {
        m_txBusy = false;
        m_chipByteEnd = get_cycles().get();
        if (m_awaitingAnswer && m_rxBit < 0) {
            m_timedReference = m_chipByteEnd;
            m_awaitingAnswer = false;
        }
        unsigned char byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const auto at = m_txStartCycle + static_cast<guint64>(std::llround((bit + 1.5) * m_bitCycles));
            if (TxLevelAt(at))
                byte |= static_cast<unsigned char>(1u << bit);
        }
        const bool stopBit = TxLevelAt(get_cycles().get());
        if (!stopBit)
            return; // a framing error: nothing reaches the host, as on a real line
        Log("chip", byte);
        // Nobody listening fills the terminal's queue; a byte that does not
        // fit is lost, as on a line with no receiver.
        if (write(m_master, &byte, 1) < 0 && errno != EAGAIN && errno != EIO)
            std::perror("ptyuart: write");
    }

    // With a log file named, every byte on the line, with its simulated
    // and wall-clock times.
    void Log(const char* from, unsigned char byte)
    {
        if (!m_log)
            return;
        const double sim = m_simSeconds + static_cast<double>(get_cycles().get() - m_lastCycle) / m_cps;
        const double wall = std::chrono::duration<double>(Clock::now() - m_startWall).count();
        std::fprintf(m_log, "%10.6f %10.6f %s %02X\n", sim, wall, from, byte);
        std::fflush(m_log);
    }

    struct Edge {
        guint64 cycle;
        bool level;
    };

    String m_txPinName;
    String m_rxPinName;
    String m_link;
    Integer m_baud;
    Integer m_seconds;
    String m_noise;
    String m_timed;
    String m_logPath;
    int m_noiseCheck = 0;
    CycleCallback m_pace;
    CycleCallback m_txSample;
    CycleCallback m_rxEdge;

    bool m_started = false;
    IOPIN* m_txPin = nullptr;
    IOPIN* m_rxPin = nullptr;
    Stimulus_Node* m_txNode = nullptr;
    Stimulus_Node* m_rxNode = nullptr;
    TxListener* m_txListener = nullptr;
    RxDriver* m_rxDriver = nullptr;
    int m_master = -1;
    int m_slave = -1;
    std::string m_linked;
    std::FILE* m_log = nullptr;

    double m_cps = 0;
    double m_bitCycles = 104;
    guint64 m_paceCycles = 200;
    guint64 m_startCycle = 0;
    guint64 m_lastCycle = 0;
    double m_simSeconds = 0;
    Clock::time_point m_startWall;

    bool m_txLevel = true;
    bool m_txBusy = false;
    guint64 m_txStartCycle = 0;
    std::vector<Edge> m_txEdges;

    struct HostByte {
        unsigned char byte;
        int stretch;
    };
    std::deque<HostByte> m_rxQueue;
    struct TimedByte {
        unsigned char byte;
        double afterSeconds;
    };
    std::deque<TimedByte> m_timedQueue;
    bool m_timedFollows = false;   // a byte of the request has gone, more follow
    bool m_awaitingAnswer = false; // and the chip has not answered it yet
    guint64 m_timedReference = 0;  // the answer's end, or the byte's own
    guint64 m_chipByteEnd = 0;     // the chip's last byte ended
    int m_rxBit = -1;
    unsigned char m_rxByte = 0;
    int m_rxStretch = 1;
    guint64 m_rxStartCycle = 0;
};

Module_Types kModules[] = {
    {{"ptyuart", "ptyuart"}, PtyUart::construct},
    {{nullptr, nullptr}, nullptr},
};

} // namespace

extern "C" Module_Types* get_mod_list()
{
    return kModules;
}
