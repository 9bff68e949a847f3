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

    // settings
    bool rdFL = true, rdEE = true;
    QString endRdFL = QStringLiteral("03FF"), endRdEE = QStringLiteral("7F");
    bool pgmFL = true, pgmEE = true, pgmID = true, pgmCfg = true;
    QString begFL = QStringLiteral("0000"), endFL = QStringLiteral("0000");
    QString begEE = QStringLiteral("00"), endEE = QStringLiteral("00");
    QString mode = QStringLiteral("Pgm");
    ChipDescription description;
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

    TestOperationHost() { applyChip(DefaultChip()); }

    // A row of the chip table becomes the chip in force.
    void applyChip(const ChipType& chip)
    {
        chipInForce = &chip;
        ParseFamilyText(FamilyTextLines(QString::fromLatin1(chip.familyText)), description);
    }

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
    const ChipType* chipType() const override { return chipInForce; }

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
    const ChipDescription& chip() const override { return description; }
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

class ChipOpsTest : public ::testing::Test
{
protected:
    TestOperationHost host;
    VirtualAdapter adapter;
    ProgrammingLink link{host, adapter};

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
