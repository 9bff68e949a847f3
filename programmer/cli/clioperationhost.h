#pragma once

// orsenk-cli's side of the chip operations. It holds, as plain values, what
// the window holds in its controls (port, delay, chip, ranges, switches, the
// mode button, the image) and reacts to a chip choice as the window does, so
// that an operation run from the command line reads the settings the window
// would give it. Programming writes only the locations the file holds, and
// an interrupt stops an operation before it changes the chip at all.

#include "programmer/chipops/operationhost.h"
#include "programmer/cli/clioutput.h"
#include <QBitArray>

#include <functional>

class CliOperationHost final : public OperationHost
{
public:
    explicit CliOperationHost(CliOutput& output);

    // --- the window's fields ---------------------------------------------------------
    QString port = QStringLiteral("com1");
    QString delay = QStringLiteral("20");
    bool rdFL = true;
    bool rdEE = true;
    QString endRdFL = QStringLiteral("03FF");
    QString endRdEE = QStringLiteral("7F");
    bool pgmFL = true;
    bool pgmEE = true;
    bool pgmID = true;
    bool pgmCfg = true;
    QString begFL = QStringLiteral("0000");
    QString endFL = QStringLiteral("0000");
    QString begEE = QStringLiteral("00");
    QString endEE = QStringLiteral("00");
    QString mode = QStringLiteral("Pgm");
    QString chipBoxText;
    QString calibrationText = QStringLiteral("80");

    // What the user does: Ctrl+C seen (kept for the whole command, unlike
    // the window's Esc, so that one pressed while the port opens still
    // counts), and the answer to the erase question.
    std::function<bool()> interrupted = [] { return false; };
    std::function<EraseAnswer()> answerEraseQuestion = [] { return EraseAnswer::Cancel; };

    // Chooses a chip as the chip-type box does: the family's description,
    // the range ends, the mode button.
    void applyChip(const ChipType& chip);
    // The mode button pressed (ErsPgm) or released (Pgm), where the chip
    // lets the user choose.
    void chooseMode(const QString& caption);

    // The locations programming writes: those set here (all, until set).
    QBitArray flashWritten;
    QBitArray eepromWritten;
    QBitArray idWritten;

    // The outcome shown last.
    const ChipOutcome& lastOutcome() const { return m_lastOutcome; }

    // --- OperationHost -------------------------------------------------------------------
    QString portName() const override { return port; }
    QString delayText() const override { return delay; }
    void setDelayText(const QString& text) override { delay = text; }
    void setStatus(const QString& text) override;
    // Kept; the command line shows an operation's outcome once it has ended.
    void showOutcome(const ChipOutcome& outcome) override { m_lastOutcome = outcome; }
    const ChipType* chipType() const override { return m_chipType; }

    bool readFlashChecked() const override { return rdFL; }
    QString readFlashEndText() const override { return endRdFL; }
    bool readEepromChecked() const override { return rdEE; }
    QString readEepromEndText() const override { return endRdEE; }
    bool programFlashChecked() const override { return pgmFL; }
    QString programFlashBeginText() const override { return begFL; }
    QString programFlashEndText() const override { return endFL; }
    bool programEepromChecked() const override { return pgmEE; }
    QString programEepromBeginText() const override { return begEE; }
    QString programEepromEndText() const override { return endEE; }
    bool programIdChecked() const override { return pgmID; }
    bool programConfigChecked() const override { return pgmCfg; }
    QString modeCaption() const override { return mode; }
    bool writesFlashWord(int address) const override { return Written(flashWritten, address); }
    bool writesEepromByte(int address) const override { return Written(eepromWritten, address); }
    bool writesIdWord(int n) const override { return Written(idWritten, n); }
    const ChipDescription& chip() const override { return m_chip; }
    MemoryImage& image() override { return m_image; }

    void setProgressVisible(bool visible) override
    {
        if (!visible && m_lastOutcome.completed())
            m_output.completePart();
        m_output.setProgressVisible(visible);
    }
    void setProgress(int percent) override { m_output.setProgress(percent); }
    void setAddressVisible(bool /*visible*/) override {}
    void setAddressText(const QString& text) override { m_output.setAddress(text); }
    void showChipFileName() override {}
    void setIdOrigin(OriginColour /*colour*/) override {}
    void setCalibrationOrigin(OriginColour /*colour*/) override {}
    void setCalibrationText(const QString& text) override;
    void selectBandGap(int /*choice*/) override {}
    void selectChip(const ChipType& chip) override;
    void setChipBoxText(const QString& text) override { chipBoxText = text; }
    void ShowConfigWord() override {}

    bool abortRequested() const override { return interrupted(); }
    void clearAbortRequested() override {}
    bool stopBeforeChange() const override { return interrupted(); }
    void beginEraseQuestion() override {}
    void endEraseQuestion() override {}
    EraseAnswer eraseAnswer() const override { return m_answer; }
    void resetEraseAnswer() override { m_answer = EraseAnswer::None; }
    void ProcessMessages() override;
    void AwaitMessages() override;

private:
    static bool Written(const QBitArray& written, int index)
    {
        return written.isEmpty() || (index >= 0 && index < written.size() && written.testBit(index));
    }

    CliOutput& m_output;
    ChipDescription m_chip;
    MemoryImage m_image;
    const ChipType* m_chipType = nullptr;
    EraseAnswer m_answer = EraseAnswer::None;
    ChipOutcome m_lastOutcome;
};
