#pragma once

// The window's side of the chip operations: every setting read afresh from
// its control, every display written to its control.

#include "programmer/chipops/operationhost.h"

#include <QElapsedTimer>

#include <chrono>

class ProgrammerWindow;

class WindowOperationHost final : public OperationHost
{
public:
    explicit WindowOperationHost(ProgrammerWindow& window) : m_window(window) {}

    QString portName() const override;
    QString delayText() const override;
    void setDelayText(const QString& text) override;
    void setStatus(const QString& text) override;
    void showOutcome(const ChipOutcome& outcome) override;

    MemoryImage& image() override;

    void setProgressVisible(bool visible) override;
    void setProgress(int percent) override;
    void setAddressVisible(bool visible) override;
    void setAddressText(const QString& text) override;
    void showChipFileName() override;
    void setIdOrigin(OriginColour colour) override;
    void setCalibrationOrigin(OriginColour colour) override;
    void setCalibrationText(const QString& text) override;
    void selectBandGap(int choice) override;
    void selectChip(const ChipType& chip) override;
    void setChipBoxText(const QString& text) override;
    void ShowConfigWord() override;

    bool abortRequested() const override;
    void clearAbortRequested() override;
    void beginEraseQuestion() override;
    void endEraseQuestion() override;
    EraseAnswer eraseAnswer() const override;
    void resetEraseAnswer() override;
    void ProcessMessages() override;
    void AwaitMessages() override;

    // How often the progress bar and the address field repaint while an
    // operation runs. Their values change with every word; painting them
    // every time costs more than the word itself on the virtual adapter.
    static constexpr std::chrono::milliseconds kDisplayRepaintInterval{40};

private:
    void allowDisplayRepaint(bool allow);

    ProgrammerWindow& m_window;
    QElapsedTimer m_sinceDisplayRepaint;
};
