#pragma once

// What the chip operations read from and show in the window. Every setting
// is read afresh where an operation uses it, so the window stays live and
// edits made during an operation count. The window implements it from its
// controls; tests implement it with plain fields.

#include "programmer/adapter/linkhost.h"
#include "programmer/catalogue/chipdescription.h"
#include "programmer/catalogue/chiptable.h"
#include "programmer/chipops/chipoutcome.h"
#include "programmer/image/memoryimage.h"

#include <QString>

// The user's answer to the erase question; None at start-up and after each use.
enum class EraseAnswer { None, Proceed, Cancel };

class OperationHost : public LinkHost
{
public:
    // --- settings, read afresh ------------------------------------------------
    virtual bool readFlashChecked() const = 0;            // cbRdFLfor
    virtual QString readFlashEndText() const = 0;         // meEndRdFL
    virtual bool readEepromChecked() const = 0;           // cbRdEEfor
    virtual QString readEepromEndText() const = 0;        // meEndRdEE

    virtual bool programFlashChecked() const = 0;         // cbPgmFL
    virtual QString programFlashBeginText() const = 0;    // meBegFL
    virtual QString programFlashEndText() const = 0;      // meEndFL
    virtual bool programEepromChecked() const = 0;        // cbPgmEE
    virtual QString programEepromBeginText() const = 0;   // meBegEE
    virtual QString programEepromEndText() const = 0;     // meEndEE
    virtual bool programIdChecked() const = 0;            // cbPgmID
    virtual bool programConfigChecked() const = 0;        // cbPgmCfg
    virtual QString modeCaption() const = 0;              // sbModeP
    // Whether programming writes a location of its ranges. The window writes
    // every one; the command line only those its file holds.
    virtual bool writesFlashWord(int /*address*/) const { return true; }
    virtual bool writesEepromByte(int /*address*/) const { return true; }
    virtual bool writesIdWord(int /*n*/) const { return true; }  // 0x2000 + n, n = 0..5

    // The chip in force; none when no chip is chosen.
    virtual const ChipType* chipType() const = 0;
    // Its configuration fields, from its family text.
    virtual const ChipDescription& chip() const = 0;
    virtual MemoryImage& image() = 0;

    // --- what the operations show ----------------------------------------------
    // The stages of an operation (edText1); an empty text clears the line.
    virtual void setStatus(const QString& text) = 0;
    // How an operation ended is shown through
    // showOutcome, at the moment it is known (an erase shows its result before
    // it writes the calibration word back, and shows a failure of that too).
    virtual void showOutcome(const ChipOutcome& outcome) = 0;
    virtual void setProgressVisible(bool visible) = 0;   // ProgressBar
    virtual void setProgress(int percent) = 0;           // 0..100
    virtual void setAddressVisible(bool visible) = 0;    // edAdrTmp
    virtual void setAddressText(const QString& text) = 0;
    virtual void showChipFileName() = 0;                 // edNameHex "h000.hex" in blue
    virtual void setIdOrigin(OriginColour colour) = 0;           // meID
    virtual void setCalibrationOrigin(OriginColour colour) = 0;  // meCalibr
    virtual void setCalibrationText(const QString& text) = 0;    // meCalibr
    virtual void selectBandGap(int choice) = 0;          // the "BG" field's selection, 0..3
    // Applies a chip as the chip-type box does (cbTipPicChange, which also
    // runs ShowConfigWord).
    virtual void selectChip(const ChipType& chip) = 0;
    virtual void setChipBoxText(const QString& text) = 0;  // cbTipPic
    virtual void ShowConfigWord() = 0;

    // --- the user -------------------------------------------------------------------
    virtual bool abortRequested() const = 0;             // AbortRequested, set by Esc
    virtual void clearAbortRequested() = 0;
    // Asked once more just before an operation first changes the chip. The
    // window's Esc counts only where the operations poll it, so the window
    // says no; the command line stops there on any interrupt seen so far.
    virtual bool stopBeforeChange() const { return false; }
    // The erase question: while it stands the status line is narrowed and the
    // means to answer are shown; the answer arrives in eraseAnswer().
    virtual void beginEraseQuestion() = 0;
    virtual void endEraseQuestion() = 0;
    virtual EraseAnswer eraseAnswer() const = 0;
    virtual void resetEraseAnswer() = 0;

    // Lets the window process its pending events once and returns.
    virtual void ProcessMessages() = 0;
    // Waits for events and processes them (the erase question).
    virtual void AwaitMessages() = 0;
};
