#pragma once

// orsenk-cli's side of the chip operations. It holds, as plain values, what
// the window holds in its controls (port, delay, chip, ranges, switches, the
// mode button, the image) and reacts to a chip choice, a file load and the
// calibration switch as the window does, so that an operation run from the
// command line reads the same settings the window would give it.

#include "programmer/chipops/operationhost.h"
#include "programmer/cli/clioutput.h"
#include "programmer/image/hexreader.h"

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
    // the range ends, the mode button, the calibration controls.
    void applyChip(int position);
    // The OscCal check box: checking it moves the Flash end to 03FF,
    // clearing it takes 03FF back to 03FE.
    void setCalibrationChecked(bool checked);
    bool calibrationChecked() const { return m_calibrationChecked; }
    // The fields a file load sets, as the window's load sets them.
    void applyFileLoad(const HexLoadResult& load);
    // The mode button pressed (ErsPgm) or released (Pgm), where the chip
    // lets the user choose.
    void chooseMode(const QString& caption);

    // The last non-empty status text, the outcome of the operation.
    const QString& lastStatus() const { return m_lastStatus; }
    bool chipIdentified() const { return m_chipIdentified; }

    // --- OperationHost -------------------------------------------------------------------
    QString portName() const override { return port; }
    QString delayText() const override { return delay; }
    void setDelayText(const QString& text) override { delay = text; }
    void setStatus(const QString& text) override;
    int chipTypePosition() const override { return m_position; }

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
    const ChipDescription& chip() const override { return m_chip; }
    MemoryImage& image() override { return m_image; }

    void setProgressVisible(bool visible) override { m_output.setProgressVisible(visible); }
    void setProgress(int percent) override { m_output.setProgress(percent); }
    void setAddressVisible(bool /*visible*/) override {}
    void setAddressText(const QString& text) override { m_output.setAddress(text); }
    void showChipFileName() override {}
    void setIdOrigin(OriginColour /*colour*/) override {}
    void setCalibrationOrigin(OriginColour /*colour*/) override {}
    void setCalibrationText(const QString& text) override;
    void selectBandGap(int /*choice*/) override {}
    void selectChip(int position) override;
    void setChipBoxText(const QString& text) override { chipBoxText = text; }
    void ShowConfigWord() override {}

    bool abortRequested() const override { return interrupted(); }
    void clearAbortRequested() override {}
    void beginEraseQuestion() override {}
    void endEraseQuestion() override {}
    EraseAnswer eraseAnswer() const override { return m_answer; }
    void resetEraseAnswer() override { m_answer = EraseAnswer::None; }
    void ProcessMessages() override;
    void AwaitMessages() override;

private:
    CliOutput& m_output;
    ChipDescription m_chip;
    MemoryImage m_image;
    int m_position = -1;
    bool m_calibrationChecked = false;
    bool m_chipIdentified = false;
    EraseAnswer m_answer = EraseAnswer::None;
    QString m_lastStatus;
};
