#pragma once

// What the chip operations show their host and ask of its user. What an
// operation does comes with its request (chiprequest.h); the host holds the
// image the words move between, the displays and the user's answers. The
// window implements it with its controls; the command line and the tests
// with plain fields.

#include "programmer/adapter/linkhost.h"
#include "programmer/catalogue/chiptable.h"
#include "programmer/chipops/chipoutcome.h"
#include "programmer/image/memoryimage.h"

#include <QString>

// The user's answer to the erase question; None at start-up and after each use.
enum class EraseAnswer { None, Proceed, Cancel };

class OperationHost : public LinkHost
{
public:
    // The image the operations read from and write to. It stays live while
    // an operation runs: every word is read from it where it is used.
    virtual MemoryImage& image() = 0;

    // --- what the operations show ----------------------------------------------
    // The stages of an operation (edText1); an empty text clears the line.
    virtual void setStatus(const QString& text) = 0;
    // How an operation ended is shown through showOutcome, at the moment it
    // is known (an erase shows its result before it writes the calibration
    // word back, and shows a failure of that too).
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
    // Identification found a chip: applies it as the chip-type box does
    // (cbTipPicChange, which also runs ShowConfigWord), then names the
    // device in the box.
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
