#include "programmer/window/programmerwindow.h"

#include "common/hotkeyqueue.h"
#include "common/physicalkey.h"
#include "common/windowkeys.h"
#include "programmer/adapter/programminglink.h"
#include "programmer/catalogue/catalogueparser.h"
#include "programmer/editor/asccheck.h"
#include "programmer/editor/memoryeditor.h"
#include "programmer/window/maskedhexedit.h"
#include "programmer/window/windowoperationhost.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <iterator>

namespace {

// The hot keys that run a button's handler, as its button does.
struct HotKey {
    int key;
    void (ProgrammerWindow::*handler)();
};

constexpr HotKey kHotKeys[] = {
    {Qt::Key_F2, &ProgrammerWindow::sbWriteFileClick},
    {Qt::Key_F3, &ProgrammerWindow::sbReadFileClick},
    {Qt::Key_F4, &ProgrammerWindow::sbEraseEditClick},
    {Qt::Key_F5, &ProgrammerWindow::sbWritePicClick},
    {Qt::Key_F6, &ProgrammerWindow::sbReadPicClick},
    {Qt::Key_F8, &ProgrammerWindow::sbClearPicClick},
    {Qt::Key_F9, &ProgrammerWindow::sbReadTipPClick},
};

bool IsHotFunctionKey(int key)
{
    return std::any_of(std::begin(kHotKeys), std::end(kHotKeys), [key](const HotKey& hot) { return hot.key == key; });
}

constexpr int kClientWidth = 394;
constexpr int kClientHeight = 448;
constexpr int kFontPixelSize = 11;
constexpr int kDelayDigits = 4;

// What the delay field takes: the digits 0 to 9.
std::optional<QChar> DelayDigit(QChar typed)
{
    return typed >= u'0' && typed <= u'9' ? std::optional<QChar>(typed) : std::nullopt;
}

} // namespace

ProgrammerWindow::ProgrammerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8("Программатор pic12,pic16. v02"));
    setFixedSize(kClientWidth, kClientHeight);
    move(1, 2);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kFontPixelSize);
    setFont(font);

    chooseFileToOpen = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(this, {}, {}, filter);
    };
    chooseFileToSave = [this](const QString& presetName, const QString& filter) {
        return QFileDialog::getSaveFileName(this, {}, presetName, filter);
    };
    showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };

    m_hotKeys = new HotKeyQueue(this);
    m_operationHost = std::make_unique<WindowOperationHost>(*this);
    m_link = std::make_unique<ProgrammingLink>(*m_operationHost);

    VerifyBuiltInCatalogueOnce();
    buildToolbar();
    buildOptionGroups();
    buildConfigurationGroup();
    buildLowerArea();
    buildEraseQuestion();
    connectHandlers();
    qApp->installEventFilter(this);
    FormCreate();
}

ProgrammerWindow::~ProgrammerWindow()
{
    qApp->removeEventFilter(this);
}

void ProgrammerWindow::connectHandlers()
{
    connect(sbReadFile, &QToolButton::clicked, this, &ProgrammerWindow::sbReadFileClick);
    connect(sbWriteFile, &QToolButton::clicked, this, &ProgrammerWindow::sbWriteFileClick);
    connect(sbEraseEdit, &QToolButton::clicked, this, &ProgrammerWindow::sbEraseEditClick);
    connect(sbWritePic, &QToolButton::clicked, this, &ProgrammerWindow::sbWritePicClick);
    connect(sbReadPic, &QToolButton::clicked, this, &ProgrammerWindow::sbReadPicClick);
    connect(sdEraseWritePic, &QToolButton::clicked, this, &ProgrammerWindow::sdEraseWritePicClick);
    connect(sbClearPic, &QToolButton::clicked, this, &ProgrammerWindow::sbClearPicClick);
    connect(sbReadTipP, &QToolButton::clicked, this, &ProgrammerWindow::sbReadTipPClick);

    connect(cbNcomm, &QComboBox::activated, this, [this] {
        // A choice from the list, or Enter after a typed name, ends the
        // choosing. A typed name the list holds is reported in the same way
        // when the user leaves the box for another control: the focus then
        // stays where the user put it.
        if (cbNcomm->hasFocus())
            cbTipPicClick();
    });
    connect(cbTipPic, &QComboBox::activated, this, [this](int position) {
        m_chipPosition = position;
        cbTipPicChange();
        cbTipPicClick();
    });
    connect(cbTipPic->lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_chipPosition = -1; // typed text has no list position
        cbTipPicChange();
    });
    for (QComboBox* box : cbCfg)
        connect(box, &QComboBox::activated, this, &ProgrammerWindow::cbCfg0Change);
    // Queued: the configuration word's fields are shown with events processed
    // between them, which must not happen inside the cell editor's key event
    // (an Enter typed ahead closes the editor, and Qt deletes it).
    connect(tcEditMemory, &MemoryEditor::configCellEdited, this, &ProgrammerWindow::sg2000SetEditText,
            Qt::QueuedConnection);
    connect(meID, &QLineEdit::textChanged, this, &ProgrammerWindow::meIDChange);

    connect(meCalibr, &QLineEdit::textChanged, this, &ProgrammerWindow::meCalibrChange);
    connect(btRetlw, &QPushButton::clicked, this, &ProgrammerWindow::btRetlwClick);
    connect(cbPgmCalibr, &QCheckBox::toggled, this, &ProgrammerWindow::cbPgmCalibrClick);

    connect(cbRdFLfor, &QCheckBox::clicked, this, &ProgrammerWindow::cbRdFLforClick);
    connect(cbRdEEfor, &QCheckBox::clicked, this, &ProgrammerWindow::cbRdEEforClick);
    connect(cbPgmFL, &QCheckBox::clicked, this, &ProgrammerWindow::cbPgmFLClick);
    connect(cbPgmEE, &QCheckBox::clicked, this, &ProgrammerWindow::cbPgmEEClick);
    connect(sbModeP, &QToolButton::clicked, this, &ProgrammerWindow::sbModePClick);
    connect(sdExit, &QToolButton::clicked, this, &ProgrammerWindow::sdExitClick);
    edTprg->installEventFilter(this);
    // Pasted and dropped text passes the same rule as typed digits, and the
    // delay never grows past 4 digits (9999 ms) whichever way it is entered.
    edTprg->setValidator(new FilteringValidator(DelayDigit, edTprg, kDelayDigits));
}

void ProgrammerWindow::FormCreate()
{
    ClearFlashImage();
    ClearEepromImage();
    ClearConfigImage();
    setChipPosition(5);
    cbTipPic->setEditText(QStringLiteral("pic12f675"));
}

void ProgrammerWindow::setChipPosition(int position)
{
    m_chipPosition = position;
    if (position >= 0 && position < cbTipPic->count())
        cbTipPic->setCurrentIndex(position);
    cbTipPicChange();
}

bool ProgrammerWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (keyEvent && IsWindowsKey(watched, this)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int place = PhysicalKey(*key); // by place, whatever the layout
        if (event->type() == QEvent::KeyPress && IsHotFunctionKey(place)) {
            // The key acts when it is released, and is the window's alone: a
            // box would open its list on F4 (which would then take the keys
            // that follow), a grid its cell's editor on F2.
            CloseWindowsPopup(this);
            return true;
        }
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
            FormKeyUp(place, key->modifiers());
    }
    if (watched == edTprg && event->type() == QEvent::KeyPress)
        return edTprgKeyPress(static_cast<QKeyEvent*>(event));
    if ((watched == btEraseYes || watched == btEraseNo) && event->type() == QEvent::KeyPress)
        return eraseQuestionKeyPress(watched, static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// Esc and Alt+X act at once: they only raise a flag or close the window, and
// Esc reaches a running operation before its next word. The other keys'
// handlers may open a file dialog or run a chip operation, each with an event
// loop of its own, so they run once the key has been delivered (see
// HotKeyQueue).
void ProgrammerWindow::FormKeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape) {
        AbortRequested = true;
        return;
    }
    if (key == Qt::Key_X) {
        if (modifiers & Qt::AltModifier)
            close();
        return;
    }
    for (const HotKey& hotKey : kHotKeys) {
        if (hotKey.key == key)
            m_hotKeys->post([this, handler = hotKey.handler] { (this->*handler)(); });
    }
}

bool ProgrammerWindow::edTprgKeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace) {
        // Backspace drops the last digit wherever the caret stands.
        QString text = edTprg->text();
        text.chop(1);
        edTprg->setText(text);
        return true;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false; // a key that types nothing
    return !DelayDigit(typed.front());
}

void ProgrammerWindow::cbRdFLforClick()
{
    if (!cbRdFLfor->isChecked())
        cbRdEEfor->setChecked(true);
}

void ProgrammerWindow::cbRdEEforClick()
{
    if (!cbRdEEfor->isChecked())
        cbRdFLfor->setChecked(true);
}

void ProgrammerWindow::cbPgmFLClick()
{
    meBegFL->setVisible(cbPgmFL->isChecked());
    meEndFL->setVisible(cbPgmFL->isChecked());
}

void ProgrammerWindow::cbPgmEEClick()
{
    meBegEE->setVisible(cbPgmEE->isChecked());
    meEndEE->setVisible(cbPgmEE->isChecked());
}

void ProgrammerWindow::sbModePClick()
{
    sbModeP->setText(sbModeP->isChecked() ? QStringLiteral("ErsPgm") : QStringLiteral("Pgm"));
}

void ProgrammerWindow::sdExitClick()
{
    close();
}

void ProgrammerWindow::setOriginColour(QWidget* field, OriginColour colour)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, colour == OriginColour::Blue ? QColor(Qt::blue)
                                                                  : QApplication::palette().color(QPalette::Text));
    field->setPalette(palette);
}

OriginColour ProgrammerWindow::originColourOf(const QWidget* field) const
{
    return field->palette().color(QPalette::Text) == QColor(Qt::blue) ? OriginColour::Blue : OriginColour::Black;
}

