#pragma once

// The steps the chip operations share: progress and address display, the
// address walk, the erase sequences and the blank check, the programming
// cycle, and programming with verify of each memory part. Each operation
// (chipoperations.h) strings these together in its own order.

#include "programmer/adapter/programminglink.h"
#include "programmer/chipops/operationhost.h"

#include <optional>

// A range of word or byte addresses, both ends included: start <= end, and
// start equal to end is one word or byte.
struct AddressRange {
    int start;
    int end;
};

// The range a programming part works on, from its two fields. None when the
// part is skipped: start above end, or a field that converts to a negative
// address (an unfilled place). An end beyond the chip's memory (or
// the image) is brought down to its last address: the chip's address counter
// wraps, so words past the end would overwrite the chip's low words.
std::optional<AddressRange> ProgrammingRange(const QString& beginText, const QString& endText,
                                             int chipCells, int imageCells);

// The last address a read goes to, from its limit field: -1 when the field
// converts to a negative number (the part is skipped); otherwise at most the
// image's last cell, since nothing beyond it could be stored. Below that the
// read follows the field even beyond the chip's memory (the chip wraps).
int ReadLastAddress(const QString& endText, int imageCells);

// i x 100 / n; a one-unit range (n = 0) is complete after its unit: 100.
int ProgressPercent(int i, int n);

// The outcome of an open that failed, from the link's failure.
ChipOutcome FailedOpenOutcome(ChipOperation operation, const ProgrammingLink& link, const QString& portName);

class OperationSteps
{
public:
    OperationSteps(OperationHost& host, ProgrammingLink& link, ChipOperation operation)
        : m_host(host), m_link(link), m_operation(operation)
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
    Outcome stopVerifyFailed(ChipOutcome::Location location, int address, quint16 written, quint16 readBack)
    {
        return stop(ChipOutcome::VerifyFailedAt(m_operation, location, address, written, readBack));
    }
    // The link lost (or abandoned) part way.
    Outcome stopForLostConnection();
    const ChipOutcome& stoppedWith() const { return m_stoppedWith; }
    // Shows the outcome the operation completed with.
    ChipOutcome complete();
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
    // configuration area, each as its check box says.
    Outcome programFlash();
    Outcome programEeprom();
    Outcome programConfigArea();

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
    // Compares a configuration word read back with the image's word on the
    // bits the chip's configuration fields cover: a chip reads its
    // unimplemented bits as fixed values whatever was written.
    bool configWordMatches(quint16 written, quint16 readBack) const;

private:
    void runProgrammingCycle();

    OperationHost& m_host;
    ProgrammingLink& m_link;
    ChipOperation m_operation;
    ChipOutcome m_stoppedWith;
};
