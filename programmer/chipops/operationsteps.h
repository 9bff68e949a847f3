#pragma once

// The steps the chip operations share: progress and address display, the
// address walk, the erase sequences and the blank check, the programming
// cycle, and programming with verify of each memory part. Each operation
// (chipoperations.h) strings these together in its own order.

#include "programmer/adapter/programminglink.h"
#include "programmer/chipops/chiprequest.h"
#include "programmer/chipops/operationhost.h"

#include <optional>

// A range brought inside a memory of `cells` locations: the chip's address
// counter wraps, so words past its end would overwrite its low words. None
// when nothing of the range lies inside.
std::optional<AddressRange> RangeInside(const std::optional<AddressRange>& range, int cells);

// i x 100 / n; a one-unit range (n = 0) is complete after its unit: 100.
int ProgressPercent(int i, int n);

// The outcome of an open that failed, from the link's failure.
ChipOutcome FailedOpenOutcome(ChipOperation operation, const ProgrammingLink& link, const QString& portName);

// Whether a configuration word read back matches the word written on the
// bits the chip stores: a chip reads its unimplemented bits as fixed values
// whatever was written.
bool ConfigWordMatches(const ChipType& chip, quint16 written, quint16 readBack);

class OperationSteps
{
public:
    OperationSteps(OperationHost& host, ProgrammingLink& link, ChipOperation operation, const ChipType* chip)
        : m_host(host), m_link(link), m_operation(operation), m_chip(chip)
    {
    }

    // Stopped: a verify failure, Esc, or the connection lost (the port is
    // then closed). The outcome it stopped with has been shown and is kept
    // in stoppedWith().
    enum class Outcome { Completed, Stopped };

    // Shows an outcome and keeps it as the one the operation stops with.
    Outcome stop(const ChipOutcome& outcome);
    Outcome stop(ChipOutcome::Kind kind) { return stop(ChipOutcome::Of(m_operation, kind)); }
    Outcome stopInterrupted(ChipOutcome::Stage stage) { return stop(ChipOutcome::InterruptedAt(m_operation, stage)); }
    Outcome stopVerifyFailed(const ChipDifference& mismatch)
    {
        return stop(ChipOutcome::VerifyFailedAt(m_operation, mismatch));
    }
    // The link lost (or abandoned) part way.
    Outcome stopForLostConnection();
    const ChipOutcome& stoppedWith() const { return m_stoppedWith; }
    // Shows the outcome the operation completed with.
    ChipOutcome complete();
    // That outcome as it stands now, not shown again.
    ChipOutcome completedOutcome() const;
    // Stops, before the chip is first changed, when the host says so.
    Outcome checkBeforeChange();

    // Progress bar at 0 and the address field shown / both hidden.
    void showProgressDisplays();
    void hideProgressDisplays();
    // After unit i of n: progress i x 100 / n, and i in the address field
    // when it is a multiple of 16.
    void showUnit(int i, int n);

    // Increment Address `count` times from address 0, showing progress
    // against `divisor`, processing messages and polling Esc after each.
    Outcome walk(int count, int divisor, ChipOutcome::Stage abortStage);

    // Programming and verify of the image's Flash range, EEPROM range and
    // configuration area, as the request says. While comparing, nothing is
    // written: every location programming would write is read and compared
    // by the same rules, and each one that differs is added to the list.
    Outcome programFlash(const ProgramRequest& request);
    Outcome programEeprom(const ProgramRequest& request);
    Outcome programConfigArea(const ProgramRequest& request);

    // The connection ended early: the operation stops where it is.
    bool connectionLost() const { return m_link.ConnectionLost(); }

    void loadConfiguration();  // Load Configuration with 0x3FFF: address 0x2000
    void increment(int times = 1);
    // A word or byte read from the chip; none when the connection was lost.
    std::optional<quint16> readProgramWord();
    std::optional<quint8> readDataByte();
    void loadProgramWord(quint16 word);
    // 0x08 and the chip's erase/program wait.
    void eraseProgramCycle();
    // The chip's erase sequence, after Load Configuration, with its erase waits.
    void eraseSequence();
    // Program mode restarted (DTR first) and word 0 read; none when the
    // connection was lost.
    std::optional<quint16> wordZeroAfterRestart();
    // The check after an erase: program mode restarted and word 0 read
    // blank. Stops with no link, or with "not blank".
    Outcome checkWordZeroBlank();

    const ChipType& chip() const { return *m_chip; }
    void compareInto(QList<ChipDifference>& differences) { m_differences = &differences; }
    bool comparing() const { return m_differences != nullptr; }

    // What became of the chip, for the outcome. A step that is about to
    // change the chip (an erase, a programming cycle) marks it changed; each
    // location is noted before it is worked on, so that a stop says where.
    void markChanged() { m_changed = true; }
    void workingOn(ChipPart part, int address) { m_position = StopPoint{part, address}; }
    // The calibration the erase kept, and whether the chip holds it again.
    void keepCalibration(const KeptCalibration& kept) { m_kept = kept; }
    const std::optional<KeptCalibration>& keptCalibration() const { return m_kept; }
    void calibrationBackOnChip()
    {
        if (m_kept)
            m_kept->onChip = true;
    }

private:
    void runProgrammingCycle(ProgrammingMode mode);
    // The chip's band-gap bits (0..3) with the address at 0x2007: as the
    // erase kept them, or read now; none when the link was lost.
    std::optional<int> chipsBandGap();
    // The outcome with what became of the chip.
    ChipOutcome withChipState(ChipOutcome outcome) const;

    OperationHost& m_host;
    ProgrammingLink& m_link;
    ChipOperation m_operation;
    const ChipType* m_chip;
    ChipOutcome m_stoppedWith;
    bool m_changed = false;
    StopPoint m_position;
    std::optional<KeptCalibration> m_kept;
    QList<ChipDifference>* m_differences = nullptr;  // comparing: where the differences go
};

// How a connection ends: lines dropped RTS first, or DTR first (the erase).
enum class CloseOrder { Plain, DtrFirst };

// One connection of an operation on a chip: nothing runs without a chip or
// while another operation holds the link (NotStarted), a failed open is the
// outcome, and otherwise `body` runs on the steps with the programmer open;
// the programmer is then closed and the progress displays hidden.
template <typename Body>
ChipOutcome RunWithProgrammer(OperationHost& host, ProgrammingLink& link, ChipOperation operation,
                              const ChipType* chip, CloseOrder close, Body&& body)
{
    if (chip == nullptr)
        return ChipOutcome::Of(operation, ChipOutcome::Kind::NotStarted);
    ChipBusyClaim claim(link);
    if (!claim)
        return ChipOutcome::Of(operation, ChipOutcome::Kind::NotStarted);
    OperationSteps steps(host, link, operation, chip);
    if (!link.OpenProgrammer()) {
        steps.stop(FailedOpenOutcome(operation, link, host.portName()));
        return steps.stoppedWith();
    }
    const ChipOutcome outcome = body(steps);
    if (close == CloseOrder::DtrFirst)
        link.CloseProgrammerDtrFirst();
    else
        link.CloseProgrammer();
    steps.hideProgressDisplays();
    return outcome;
}
