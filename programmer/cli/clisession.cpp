#include "programmer/cli/clisession.h"

#include "programmer/cli/clichipcheck.h"
#include "programmer/cli/clicommands.h"
#include "programmer/cli/clipreflight.h"
#include "programmer/cli/clisimstate.h"

namespace {

int RunTheCommand(CliContext& context)
{
    switch (context.request.command) {
    case CliCommand::Identify:
        return RunIdentify(context);
    case CliCommand::Read:
        return RunRead(context);
    case CliCommand::Erase:
        return RunErase(context);
    case CliCommand::Program:
        return RunProgram(context, false);
    case CliCommand::EraseProgram:
        return RunProgram(context, true);
    case CliCommand::Verify:
        return RunVerify(context);
    }
    return kExitBadArguments;
}

// The chip in the socket first (identify is its own check), the checks that
// needed it, then the command.
int RunWithTheChip(CliContext& context)
{
    if (context.request.command == CliCommand::Identify)
        return RunIdentify(context);
    if (const int status = CheckChipInSocket(context); status != kExitSuccess)
        return status;
    if (context.request.chip == nullptr && !CheckAgainstChip(context))
        return kExitBadArguments;
    if (context.interruptedBeforeStart())
        return kExitInterrupted;
    return RunTheCommand(context);
}

} // namespace

int RunCliCommand(const CliRequest& request, CliEnvironment& environment)
{
    CliContext context(request, environment);
    SimStateFile simState(context);
    int status = CheckBeforeConnecting(context) && simState.open() ? kExitSuccess : kExitBadArguments;
    if (status == kExitSuccess)
        status = context.interruptedBeforeStart() ? kExitInterrupted : RunWithTheChip(context);
    status = simState.close(status);
    if (status != kExitSuccess)
        environment.output.showHeldFailure();
    return status;
}
