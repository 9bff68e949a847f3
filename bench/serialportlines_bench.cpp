// System calls per word read through the real serial-port path.
//
// The programming link drives SerialPortLines on a pseudo-terminal whose
// modem-line and break calls are counted and answered by ModemLineFake (DSR
// follows DTR, as the adapter's loop-back with an empty socket), so the link
// check passes and every call Qt or our code makes to the lines is seen. A
// program-memory word read is what the read operation does per word: Read
// Data from Program Memory, the 16-clock word, Increment Address. On a real
// serial port each such call costs a round trip to the driver, so the count
// is what a word costs.

#include "summary.h"

#include "programmer/adapter/progcmd.h"
#include "programmer/adapter/programminglink.h"

#include "support/modemlinefake.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <pty.h>
#include <unistd.h>

namespace {

struct PtyHost : LinkHost {
    explicit PtyHost(QString path)
        : m_path(std::move(path))
    {
    }
    QString portName() const override { return m_path; }
    QString delayText() const override { return QStringLiteral("20"); }
    void setDelayText(const QString&) override {}

    QString m_path;
};

constexpr int kWords = 4096;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int master = -1;
    int far = -1;
    char name[256] = {};
    if (openpty(&master, &far, name, nullptr, nullptr) != 0)
        return 1;
    ::close(far);
    const QString path = QString::fromLocal8Bit(name);
    if (!ModemLineFake::Watch(path))
        return 1;
    ModemLineFake::SetDsr(ModemLineFake::Dsr::FollowsDtr);

    PtyHost host(path);
    ProgrammingLink link(host);
    if (!link.OpenProgrammer())
        return 1;
    const long callsBefore = ModemLineFake::CallCount();
    QElapsedTimer timer;
    timer.start();
    for (int word = 0; word < kWords; ++word) {
        link.SendCommand(ProgCmd::ReadDataProgramMemory);
        if (link.ReadWord() != 0x3FFF) { // the loop-back answers all ones
            std::printf("word %d read wrong\n", word);
            return 1;
        }
        link.SendCommand(ProgCmd::IncrementAddress);
    }
    const double perWordUs = double(timer.nsecsElapsed()) / 1000.0 / kWords;
    const double callsPerWord = double(ModemLineFake::CallCount() - callsBefore) / kWords;
    link.CloseProgrammer();
    ::close(master);

    std::printf("Program-memory word read over a pseudo-terminal with counted line calls: "
                "%.2f calls per word, %.2f us per word (%d words)\n",
                callsPerWord, perWordUs, kWords);
    // 6 + 16 + 6 clock pulses of two break calls each, 6 + 1 + 6 DTR changes
    // and 16 DSR samples: 85 calls, one per line change or sample.
    Summary("line system calls per program word read", callsPerWord, "calls", "<=85");
    return 0;
}
