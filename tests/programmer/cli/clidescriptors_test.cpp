// Started with standard input, output and error closed, orsenk-cli must not
// let the serial port take one of their numbers: its status texts would go
// into the adapter, whose transmit line is the programming clock.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"

#include <QProcess>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

TEST(ClosedDescriptors, NothingButTheProgrammingLinesReachesThePort)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORSENK_FAKE_LINES"), QString::fromLocal8Bit(name));
    process.setProcessEnvironment(environment);
    // The shell closes the three descriptors, then becomes orsenk-cli. A
    // read of a chip that is not checked (the pic16f84 has no device ID)
    // shows its stages while the port is open.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("exec \"$0\" read \"$2\" --port \"$1\" -c pic16f84 <&- >&- 2>&-"),
                   QStringLiteral(ORSENK_FAKE_LINES_CLI_PATH), QString::fromLocal8Bit(name), dir.filePath("out.hex")});
    ASSERT_TRUE(process.waitForFinished(60000));

    // The link worked (an adapter with an empty socket: every word 3FFF)...
    EXPECT_EQ(process.exitCode(), kExitSuccess);
    EXPECT_TRUE(QFile::exists(dir.filePath("out.hex")));
    // ...and not one byte went out on the port's data line.
    char bytes[256];
    const ssize_t got = ::read(master, bytes, sizeof bytes);
    EXPECT_LE(got, 0) << "the port received: " << std::string(bytes, std::size_t(std::max<ssize_t>(got, 0)));
    ::close(master);
}

} // namespace
