#pragma once

// The window's side of the chip operations as plain fields, and a fixture
// that runs the operations on port "sim" against the virtual adapter.

#include "common/hextext.h"
#include "programmer/adapter/programminglink.h"
#include "programmer/adapter/virtualadapter.h"
#include "programmer/catalogue/catalogueparser.h"
#include "programmer/catalogue/cataloguetexts.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationhost.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline QString ru(const char* text) { return QString::fromUtf8(text); }

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

struct TestOperationHost : OperationHost {
    // LinkHost
    QString port = QStringLiteral("sim");
    QString delay = QStringLiteral("20");
    QStringList statuses;  // every text written to the status line, in order
    QList<ChipOutcome> outcomes;  // every outcome shown, in order
    const ChipType* chipInForce = &DefaultChip();

    MemoryImage memory;

    // shown
    bool progressVisible = false, addressVisible = false;
    int progress = 0;
    QList<int> progressValues;
    QStringList addressTexts;
    bool everShowedProgress = false;
    QString fileName;
    OriginColour idOrigin = OriginColour::Black, calibrationOrigin = OriginColour::Black;
    QString calibrationText = QStringLiteral("80");
    int bandGapChoice = -1;
    const ChipType* selectedChip = nullptr;
    QString chipBoxText;
    int showConfigWordCalls = 0;

    // the user
    bool abort = false;
    EraseAnswer answer = EraseAnswer::None;
    EraseAnswer answerToGive = EraseAnswer::Proceed;  // given once the question stands
    bool questionStanding = false;
    int questionsAsked = 0;
    // Runs on every ProcessMessages: what the user does while the operation runs.
    std::function<void()> duringOperation;

    // A row of the chip table becomes the chip in force.
    void applyChip(const ChipType& chip) { chipInForce = &chip; }

    QString portName() const override { return port; }
    QString delayText() const override { return delay; }
    void setDelayText(const QString& text) override { delay = text; }
    void setStatus(const QString& text) override { statuses << text; }
    // As the window shows them.
    void showOutcome(const ChipOutcome& outcome) override
    {
        outcomes << outcome;
        if (const std::optional<QString> text = OutcomeStatusText(outcome))
            statuses << *text;
    }

    MemoryImage& image() override { return memory; }

    void setProgressVisible(bool visible) override
    {
        progressVisible = visible;
        everShowedProgress = everShowedProgress || visible;
    }
    void setProgress(int percent) override
    {
        progress = percent;
        progressValues << percent;
    }
    void setAddressVisible(bool visible) override { addressVisible = visible; }
    void setAddressText(const QString& text) override { addressTexts << text; }
    void showChipFileName() override { fileName = QStringLiteral("h000.hex"); }
    void setIdOrigin(OriginColour colour) override { idOrigin = colour; }
    void setCalibrationOrigin(OriginColour colour) override { calibrationOrigin = colour; }
    void setCalibrationText(const QString& text) override { calibrationText = text; }
    void selectBandGap(int choice) override { bandGapChoice = choice; }
    void selectChip(const ChipType& chip) override
    {
        selectedChip = &chip;
        applyChip(chip);
        ++showConfigWordCalls;
    }
    void setChipBoxText(const QString& text) override { chipBoxText = text; }
    void ShowConfigWord() override { ++showConfigWordCalls; }

    bool abortRequested() const override { return abort; }
    void clearAbortRequested() override { abort = false; }
    void beginEraseQuestion() override
    {
        questionStanding = true;
        ++questionsAsked;
    }
    void endEraseQuestion() override { questionStanding = false; }
    EraseAnswer eraseAnswer() const override { return answer; }
    void resetEraseAnswer() override { answer = EraseAnswer::None; }
    void ProcessMessages() override
    {
        QCoreApplication::processEvents();
        if (duringOperation)
            duringOperation();
    }
    void AwaitMessages() override
    {
        if (questionStanding)
            answer = answerToGive;
        ProcessMessages();
    }
};

// A range for a request; first above last is none, as an empty range.
inline std::optional<AddressRange> Range(int first, int last)
{
    if (first > last)
        return std::nullopt;
    return AddressRange{first, last};
}

class ChipOpsTest : public ::testing::Test
{
protected:
    TestOperationHost host;
    VirtualAdapter adapter;
    ProgrammingLink link{host, adapter};
    // The requests the operations get (their chip: the chip in force), by
    // default the window's at start-up: Flash and EEPROM word 0, ID words
    // and configuration word; the read of 1024 words and 128 bytes.
    ProgramRequest program{nullptr, AddressRange{0, 0}, AddressRange{0, 0}, true, true, ProgrammingMode::Pgm, {}};
    ReadRequest read{nullptr, 0x3FF, 0x7F};

public:
    // Each operation with its request.
    ChipOutcome identifyChip() { return IdentifyChip(host, link); }
    ChipOutcome programChip()
    {
        program.chip = host.chipInForce;
        return ProgramChip(host, link, program);
    }
    ChipOutcome eraseAndProgramChip()
    {
        program.chip = host.chipInForce;
        return EraseAndProgramChip(host, link, program);
    }
    ChipOutcome readChip()
    {
        read.chip = host.chipInForce;
        return ReadChip(host, link, read);
    }
    ChipOutcome eraseChip() { return EraseChip(host, link, *host.chipInForce); }

protected:
    // Only the Flash range: no EEPROM, no ID words, no configuration word.
    void onlyFlash()
    {
        program.eeprom.reset();
        program.ids = false;
        program.config = false;
    }

    ChipOpsTest() { adapter.setSocketChooser([this] { return QString::fromLatin1(host.chipInForce->name); }); }

    // The chip of a name (or a place in the chip table) in force and in the socket, traced.
    VirtualChip& use(const QString& name)
    {
        host.applyChip(ChipNamed(name));
        VirtualChip& chip = adapter.chip(name);
        chip.startTrace();
        return chip;
    }
    VirtualChip& use(int row) { return use(QString::fromLatin1(Chips()[std::size_t(row)].name)); }

    // The trace from the first command after the connection's power-up.
    QString traceOf(const VirtualChip& chip) const { return chip.traceText(); }

    bool portClosed() const { return !adapter.isOpen() && !adapter.rts() && !adapter.dtr(); }
};
