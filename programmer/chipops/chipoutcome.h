#pragma once

// How a chip operation ended. Every chip operation returns one; each program
// maps it in one place: the window to the text of its status line
// (OutcomeStatusText, OutcomeNote), the command line to its exit status and
// its notes. A new way for an operation to end is a new Kind, which every
// such mapping must then name.
//
// Besides how it ended, an outcome tells what became of the chip: untouched,
// changed and complete, or changed and left incomplete (and where the
// operation stopped), and, on the chips with a factory calibration, the
// calibration word and band-gap bits the erase kept and whether the chip
// holds them now.

#include "programmer/adapter/programmerlines.h"

#include <QList>
#include <QString>

#include <optional>

enum class ChipOperation { Identify, Read, Erase, Program, Verify };

// A location whose chip value is not the value wanted: a verify that failed
// while programming, or a difference found by a verify.
struct ChipDifference {
    // The location, which decides how its message reads.
    enum class Location {
        FlashWord,
        EepromByte,
        IdWord,                   // 0x2000..0x2005
        ConfigWord,               // 0x2007, written from the image's cell (wantedCell)
        RestoredCalibrationWord,  // the erase's write-back of 0x3FF
        RestoredConfigWord,       // the erase's write-back of 0x2007
    };
    Location location = Location::FlashWord;
    int address = 0;       // the chip address
    quint16 wanted = 0;    // the value written, or to be written
    quint16 read = 0;      // the value read back
    QString wantedCell;    // ConfigWord: the cell's text as the image holds it

    // The three parts of its message "Ош. a0010 w2805 r3FFF": the address
    // and the two values, each as wide as the location's unit.
    QString addressText() const;
    QString wantedText() const;
    QString readText() const;
};

// "Ош. a0010 w2805 r3FFF"
QString DifferenceText(const ChipDifference& difference);

// What became of the chip.
enum class ChipChange {
    Untouched,   // nothing was erased or written
    Complete,    // changed, and the operation did all it does
    Incomplete,  // changed, and the operation stopped part way: see stoppedAt
};

// The part of the chip an operation was working on when it stopped.
enum class ChipPart { Erase, Calibration, Flash, Eeprom, IdWords, ConfigWord };

struct StopPoint {
    ChipPart part = ChipPart::Erase;
    int address = 0;  // the location being worked on: everything before it is done
};

// The calibration an erase kept on a chip of the pic12f629 family.
struct KeptCalibration {
    quint16 word = 0;     // the RETLW written back at 0x3FF
    int bandGap = 0;      // bits 13..12 of the configuration word, 0..3
    bool onChip = false;  // written back and verified; false while the chip lacks them

    // The two band-gap bits as the BG field names them: "00".."11".
    QString bandGapText() const;
};

struct ChipOutcome {
    enum class Kind {
        Completed,          // the operation did all it does
        NotStarted,         // another chip operation holds the port, or no chip is chosen
        PortNotOpened,      // the port could not be had: see port
        NoLink,             // no adapter answered, or the link was lost part way
        Abandoned,          // the window closed during the operation
        Interrupted,        // Esc in the window, a signal in the command line: see stage
        Cancelled,          // the erase question answered no
        VerifyFailed,       // a location did not take its value: see mismatch
        NotBlank,           // word 0 not blank after the erase
        ChipNotRecognised,  // identification: the device ID is not in the table
        Differs,            // verify: the chip differs from the image, see differences
    };
    // Where an interrupt stopped the operation.
    enum class Stage {
        ReadingFlash,
        ReadingEeprom,
        WritingFlash,
        WritingEeprom,
        BeforeChange,  // the command line: before the chip was changed at all
    };
    using Location = ChipDifference::Location;

    Kind kind = Kind::Completed;
    ChipOperation operation = ChipOperation::Identify;
    Stage stage = Stage::ReadingFlash;
    ChipDifference mismatch;              // VerifyFailed
    QList<ChipDifference> differences;    // Differs (and a verify that found none: empty)
    QString portName;                     // PortNotOpened: the name as the user gave it
    PortOpenFailure port;                 // PortNotOpened: why
    ChipChange change = ChipChange::Untouched;
    StopPoint stoppedAt;                  // change Incomplete: where
    std::optional<KeptCalibration> calibration;  // what the erase kept, on the chips that have one

    static ChipOutcome Of(ChipOperation operation, Kind kind)
    {
        ChipOutcome outcome;
        outcome.operation = operation;
        outcome.kind = kind;
        return outcome;
    }
    static ChipOutcome InterruptedAt(ChipOperation operation, Stage stage)
    {
        ChipOutcome outcome = Of(operation, Kind::Interrupted);
        outcome.stage = stage;
        return outcome;
    }
    static ChipOutcome VerifyFailedAt(ChipOperation operation, const ChipDifference& mismatch)
    {
        ChipOutcome outcome = Of(operation, Kind::VerifyFailed);
        outcome.mismatch = mismatch;
        return outcome;
    }

    bool completed() const { return kind == Kind::Completed; }
    // The chip was changed but the operation did not end as it should: its
    // contents are neither what they were nor what was asked for.
    bool leftIncomplete() const { return change == ChipChange::Incomplete; }
};

// The window's status text for an outcome; none when the status line is
// left as it is (nothing started, the window closing, a chip not recognised,
// which shows in the chip-type box instead). An empty text clears the line.
std::optional<QString> OutcomeStatusText(const ChipOutcome& outcome);

// What the window adds to the status text of an operation that stopped on a
// chip with a factory calibration: the values the erase kept, and whether
// the chip holds them now ("OscCal 3480, BG 10 в PIC`e"); none otherwise.
std::optional<QString> OutcomeCalibrationNote(const ChipOutcome& outcome);
