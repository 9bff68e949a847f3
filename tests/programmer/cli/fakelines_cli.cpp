// orsenk-cli with the serial port's modem lines answered by an adapter that
// returns DTR on DSR with nothing in its socket, on the terminal device that
// ORSENK_FAKE_LINES names (a pseudo-terminal, whose own driver has no modem
// lines). Everything else is the real program.

#include "programmer/cli/climain.h"
#include "support/modemlinefake.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* device = std::getenv("ORSENK_FAKE_LINES")) {
        ModemLineFake::Watch(QString::fromLocal8Bit(device));
        ModemLineFake::SetDsr(ModemLineFake::Dsr::FollowsDtr);
    }
    return RunOrsenkCli(argc, argv);
}
