#pragma once

// orsenk-cli's side of the chip operations: the image the file's words go
// into, the status texts and progress on standard error, and the user's
// interrupt and erase answer. What an operation does comes with its request.

#include "programmer/chipops/operationhost.h"
#include "programmer/cli/clioutput.h"

#include <functional>

class CliOperationHost final : public OperationHost
{
public:
    explicit CliOperationHost(CliOutput& output);

    QString port = QStringLiteral("com1");
    QString delay = QStringLiteral("20");

    // What the user does: Ctrl+C seen (kept for the whole command, unlike
    // the window's Esc, so that one pressed while the port opens still
    // counts), and the answer to the erase question.
    std::function<bool()> interrupted = [] { return false; };
    std::function<EraseAnswer()> answerEraseQuestion = [] { return EraseAnswer::Cancel; };

    // --- OperationHost -------------------------------------------------------------------
    QString portName() const override { return port; }
    QString delayText() const override { return delay; }
    void setDelayText(const QString& text) override { delay = text; }
    void setStatus(const QString& text) override;
    // Kept; the command line shows an operation's outcome once it has ended.
    void showOutcome(const ChipOutcome& outcome) override { m_lastOutcome = outcome; }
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
    void setCalibrationText(const QString& /*text*/) override {}
    void selectBandGap(int /*choice*/) override {}
    // The command line identifies through ReadChipIdentity: no chip box.
    void selectChip(const ChipType& /*chip*/) override {}
    void setChipBoxText(const QString& /*text*/) override {}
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
    CliOutput& m_output;
    MemoryImage m_image;
    EraseAnswer m_answer = EraseAnswer::None;
    ChipOutcome m_lastOutcome;
};
