#pragma once

// How a chip operation ended. Every chip operation returns one; each program
// maps it in one place: the window to the text of its status line
// (OutcomeStatusText), the command line to its exit status. A new way for an
// operation to end is a new Kind, which every such mapping must then name.

#include "programmer/adapter/programmerlines.h"

#include <QString>

#include <optional>

enum class ChipOperation { Identify, Read, Erase, Program };

struct ChipOutcome {
    enum class Kind {
        Completed,          // the operation did all it does
        NotStarted,         // another chip operation holds the port, or no chip is chosen
        PortNotOpened,      // the port could not be had: see port
        NoLink,             // no adapter answered, or the link was lost part way
        Abandoned,          // the window closed during the operation
        Interrupted,        // Esc in the window, a signal in the command line: see stage
        Cancelled,          // the erase question answered no
        VerifyFailed,       // a location did not take its value: see location
        NotBlank,           // word 0 not blank after the erase
        ChipNotRecognised,  // identification: the device ID is not in the table
    };
    // Where an interrupt stopped the operation.
    enum class Stage {
        ReadingFlash,
        ReadingEeprom,
        WritingFlash,
        WritingEeprom,
        BeforeChange,  // the command line: before the chip was changed at all
    };
    // The location that failed to verify, which decides how its message reads.
    enum class Location {
        FlashWord,
        EepromByte,
        IdWord,                   // 0x2000..0x2005
        ConfigWord,               // 0x2007, written from the image's cell (writtenCell)
        RestoredCalibrationWord,  // the erase's write-back of 0x3FF
        RestoredConfigWord,       // the erase's write-back of 0x2007
    };

    Kind kind = Kind::Completed;
    ChipOperation operation = ChipOperation::Identify;
    Stage stage = Stage::ReadingFlash;
    Location location = Location::FlashWord;
    int address = 0;          // VerifyFailed: the chip address
    quint16 written = 0;      // VerifyFailed: the value written
    quint16 readBack = 0;     // VerifyFailed: the value read back
    QString writtenCell;      // VerifyFailed at ConfigWord: the cell's text as the image holds it
    QString portName;         // PortNotOpened: the name as the user gave it
    PortOpenFailure port;     // PortNotOpened: why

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
    static ChipOutcome VerifyFailedAt(ChipOperation operation, Location location, int address, quint16 written,
                                      quint16 readBack)
    {
        ChipOutcome outcome = Of(operation, Kind::VerifyFailed);
        outcome.location = location;
        outcome.address = address;
        outcome.written = written;
        outcome.readBack = readBack;
        return outcome;
    }

    bool completed() const { return kind == Kind::Completed; }
};

// The window's status text for an outcome; none when the status line is
// left as it is (nothing started, the window closing, a chip not recognised,
// which shows in the chip-type box instead). An empty text clears the line.
std::optional<QString> OutcomeStatusText(const ChipOutcome& outcome);
