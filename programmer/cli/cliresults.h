#pragma once

// How a run of orsenk-cli ends: the one place where an operation's outcome
// becomes its lines on standard error and its exit status, and where a
// result is written for standard output, as text or as JSON.

#include "common/wholefile.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/cli/clicontext.h"

#include <QStringList>

// The exit status of an outcome.
int ExitStatusForOutcome(const ChipOutcome& outcome);

// The lines that tell, after the outcome's own text, what became of a chip
// left changed part way and of its factory calibration.
QStringList OutcomeNotes(const ChipOutcome& outcome);
QString StopPointText(const StopPoint& point);

// Shows how an operation ended, last of all its lines (its status text, or
// for a port the cause, then the notes), and gives its exit status.
int FinishWithOutcome(CliContext& context, const ChipOutcome& outcome);

// The one line that says why a file was not saved, after the path.
QString SaveFailureText(const FileSaveResult& result);

// identify's result: "pic12f675 id=0FC0 rev=04 cfg=21FF", or its JSON object.
QByteArray IdentityResult(CliFormat format, const QString& chip, quint16 deviceId, quint16 configWord);
// verify's JSON object: the identity, whether the chip matches, and every difference.
QByteArray VerifyJsonResult(const QString& chip, const ChipIdentity& identity, const ChipOutcome& outcome);
