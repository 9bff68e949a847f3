#include "programmer/window/windowoperationhost.h"

#include "programmer/window/maskedhexedit.h"
#include "programmer/window/programmerwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

namespace {
const QString kChipFileName = QStringLiteral("h000.hex");
const QString kBandGapCaption = QStringLiteral("BG");
} // namespace

QString WindowOperationHost::portName() const { return m_window.cbNcomm->currentText(); }
QString WindowOperationHost::delayText() const { return m_window.edTprg->text(); }
void WindowOperationHost::setDelayText(const QString& text) { m_window.edTprg->setText(text); }
void WindowOperationHost::setStatus(const QString& text) { m_window.edText1->setText(text); }

// The window's one place where an operation's outcome becomes its text.
// An operation that stopped after the erase on a chip with a factory
// calibration adds the values kept and whether the chip holds them; the
// line's tool tip holds the whole text where the line is too short.
void WindowOperationHost::showOutcome(const ChipOutcome& outcome)
{
    std::optional<QString> text = OutcomeStatusText(outcome);
    if (!text)
        return;
    if (const std::optional<QString> note = OutcomeCalibrationNote(outcome))
        *text += QStringLiteral("; ") + *note;
    setStatus(*text);
}

MemoryImage& WindowOperationHost::image() { return m_window.m_image; }

void WindowOperationHost::setProgressVisible(bool visible)
{
    allowDisplayRepaint(true);  // shown or hidden at once
    m_sinceDisplayRepaint.start();
    m_window.ProgressBar->setVisible(visible);
}

void WindowOperationHost::setProgress(int percent) { m_window.ProgressBar->setValue(percent); }
void WindowOperationHost::setAddressVisible(bool visible)
{
    allowDisplayRepaint(true);
    m_window.edAdrTmp->setVisible(visible);
}
void WindowOperationHost::setAddressText(const QString& text) { m_window.edAdrTmp->setText(text); }

void WindowOperationHost::showChipFileName()
{
    m_window.edNameHex->setText(kChipFileName);
    m_window.setOriginColour(m_window.edNameHex, OriginColour::Blue);
}

void WindowOperationHost::setIdOrigin(OriginColour colour) { m_window.setOriginColour(m_window.meID, colour); }

void WindowOperationHost::setCalibrationOrigin(OriginColour colour)
{
    m_window.setOriginColour(m_window.meCalibr, colour);
}

void WindowOperationHost::setCalibrationText(const QString& text) { m_window.meCalibr->setText(text); }

// The field whose caption is "BG" (position 7 on the pic12f629 family). Only
// its selection changes; the configuration word is not recomposed.
void WindowOperationHost::selectBandGap(int choice)
{
    const ChipDescription& chip = m_window.m_chip;
    for (int k = 0; k < chip.FieldCount && k < kMaxConfigFields; ++k) {
        if (chip.Fields[k].Caption == kBandGapCaption) {
            m_window.cbCfg[k]->setCurrentIndex(choice);
            return;
        }
    }
}

void WindowOperationHost::selectChip(const ChipType& chip) { m_window.selectChip(chip); }
void WindowOperationHost::setChipBoxText(const QString& text) { m_window.cbTipPic->setEditText(text); }
void WindowOperationHost::ShowConfigWord() { m_window.ShowConfigWord(); }

bool WindowOperationHost::abortRequested() const { return m_window.AbortRequested; }
void WindowOperationHost::clearAbortRequested() { m_window.AbortRequested = false; }
void WindowOperationHost::beginEraseQuestion() { m_window.beginEraseQuestion(); }
void WindowOperationHost::endEraseQuestion() { m_window.endEraseQuestion(); }
EraseAnswer WindowOperationHost::eraseAnswer() const { return m_window.m_eraseAnswer; }
void WindowOperationHost::resetEraseAnswer() { m_window.m_eraseAnswer = EraseAnswer::None; }

// The two displays always hold the latest value; they repaint at most once
// per kDisplayRepaintInterval, so the values a user could not follow anyway
// are not painted one by one.
void WindowOperationHost::ProcessMessages()
{
    const bool repaintNow = !m_sinceDisplayRepaint.isValid()
        || m_sinceDisplayRepaint.elapsed() >= kDisplayRepaintInterval.count();
    allowDisplayRepaint(repaintNow);
    if (repaintNow)
        m_sinceDisplayRepaint.start();
    QCoreApplication::processEvents();
}

void WindowOperationHost::allowDisplayRepaint(bool allow)
{
    // Enabling repaints the widget once with its current value.
    for (QWidget* display : {static_cast<QWidget*>(m_window.ProgressBar), static_cast<QWidget*>(m_window.edAdrTmp)}) {
        if (display->updatesEnabled() != allow)
            display->setUpdatesEnabled(allow);
    }
}

// The question waits for the user: sleep until an event comes instead of
// spinning. The answer always arrives as an event (a click, a key, closing
// the window).
void WindowOperationHost::AwaitMessages() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }
