// orsenk-cli: the programmer's chip operations from the command line.

#include "programmer/cli/climain.h"

int main(int argc, char** argv)
{
    return RunOrsenkCli(argc, argv);
}
