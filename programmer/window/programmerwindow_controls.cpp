// Building the programmer window's controls: places, sizes, captions, hints
// and initial states.

#include "programmer/window/programmerwindow.h"

#include "common/portname.h"
#include "programmer/catalogue/chiptable.h"
#include "programmer/editor/memoryeditor.h"
#include "programmer/window/maskedhexedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

// Decodes the literal as UTF-8, which the Cyrillic captions and hints need; plain ASCII captions
// skip it and use QStringLiteral.
QString ru(const char* text) { return QString::fromUtf8(text); }

// Names and positions a new control and hands back the same pointer in its own type, so creating,
// placing and storing it in its member fit one expression. The coordinates count from the parent's
// corner, so a control inside a group box is placed relative to that box. An empty hint sets no
// tooltip.
template <class Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height,
              const QString& hint = {})
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    if (!hint.isEmpty())
        widget->setToolTip(hint);
    return widget;
}

QToolButton* toggleButton(QWidget* parent, const QString& caption, bool down)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setCheckable(true);
    button->setChecked(down);
    return button;
}

QCheckBox* checkBox(QWidget* parent, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setChecked(checked);
    return box;
}

// The window's font one pixel smaller, for the few captions ("FL=8192",
// "OscCal", the 14-pixel-high "R") that the window's font makes too wide or
// too tall for their places.
QFont smallerFont(const QWidget* control)
{
    // The control's font must be sized in pixels: for one sized in points pixelSize() is -1 and
    // there is nothing to subtract from. The size is taken at the call, so a later change of the
    // window's font size does not carry over.
    QFont font = control->font();
    font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// One row of the toolbar table. The pointer to member lets a static table say which field of a
// window receives the button, before a window exists.
struct ToolbarButton {
    QToolButton* ProgrammerWindow::*member;
    const char* name;
    int left;
    const char* hint;
    // Base name of the icon resource: "readfile" becomes ":/orsenk/toolbar/readfile.png".
    const char* picture;
};

constexpr int kToolbarTop = 8;
// Buttons are 29 wide. The first two start 28 apart (8 and 36) and so share one pixel column; the
// others start 32 apart, leaving gaps of 3.
constexpr int kToolbarButtonSize = 29;

const ToolbarButton kToolbar[] = {
    {&ProgrammerWindow::sbReadFile, "sbReadFile", 8, "Чтение файла", "readfile"},
    {&ProgrammerWindow::sbWriteFile, "sbWriteFile", 36, "Запись в файл", "writefile"},
    {&ProgrammerWindow::sbEraseEdit, "sbEraseEdit", 68, "Стирание редактора", "eraseedit"},
    {&ProgrammerWindow::sbWritePic, "sbWritePic", 100, "Запись в PIC", "writepic"},
    {&ProgrammerWindow::sbReadPic, "sbReadPic", 132, "Чтение PIC`a", "readpic"},
    {&ProgrammerWindow::sdEraseWritePic, "sdEraseWritePic", 164, "Стир,Зап в PIC", "erasewritepic"},
    {&ProgrammerWindow::sbClearPic, "sbClearPic", 196, "Стирание PIC`a", "clearpic"},
    {&ProgrammerWindow::sbReadTipP, "sbReadTipP", 228, "Тип PIC`a", "readtype"},
};

// Configuration fields: three columns of three label/box pairs.
constexpr int kFieldLabelLeft[3] = {8, 113, 220};
// Indexed by field number, not by row, because the labels of one row differ by a pixel or two
// between columns; the boxes share one top per row.
constexpr int kFieldLabelTop[9] = {24, 43, 61, 25, 43, 63, 25, 44, 63};
constexpr int kFieldBoxLeft[3] = {37, 142, 246};
constexpr int kFieldBoxWidth[3] = {65, 65, 69};
// Rows are 18 apart but boxes are 21 high, so each lower box, created later, covers the last 3
// pixels of the one above.
constexpr int kFieldBoxTop[3] = {22, 40, 58};
constexpr int kFieldBoxHeight = 21;
// Captions the labels start with. The building loop runs to kMaxConfigFields, so a larger value
// needs more entries here and in kFieldLabelTop, and a further column in the three-entry tables.
const char* const kDesignCaptions[9] = {"Osc", "Wdt", "PwrT", "CP", "BOD", "LVP", "CPD", "Wrt", "Deb"};

} // namespace

void ProgrammerWindow::buildToolbar()
{
    for (const ToolbarButton& b : kToolbar) {
        auto* button = new QToolButton(this);
        place(button, b.name, b.left, kToolbarTop, kToolbarButtonSize, kToolbarButtonSize, ru(b.hint));
        button->setIcon(QIcon(QStringLiteral(":/orsenk/toolbar/%1.png").arg(QLatin1String(b.picture))));
        button->setIconSize(QSize(kToolbarButtonSize - 4, kToolbarButtonSize - 4));
        // A click leaves the focus where it was, so pressing a toolbar button does not by itself
        // end an edit in progress.
        button->setFocusPolicy(Qt::NoFocus);
        this->*(b.member) = button;
    }
}

void ProgrammerWindow::buildOptionGroups()
{
    // The status line. Its width of 177 is repeated as kStatusLineWidth beside the erase question,
    // which narrows the line to 129 and puts two 24-pixel buttons in the space; change both
    // together. buildEraseQuestion reads this geometry, so it has to run after this method.
    edText1 = place(new QLineEdit(this), "edText1", 8, 47, 177, 24);
    edText1->setReadOnly(true);

    cbNcomm = place(new QComboBox(this), "cbNcomm", 192, 47, 66, 24);
    // Editable, so a port missing from the list can be typed; the operations take the box's
    // current text as the port name.
    cbNcomm->setEditable(true);
    cbNcomm->addItems(PortBoxNames());
    cbNcomm->setCurrentIndex(0);

    gbReadFor = place(new QGroupBox(ru("Чтение"), this), "gbReadFor", 8, 75, 97, 54);
    cbRdFLfor = place(checkBox(gbReadFor, QStringLiteral("FL"), true), "cbRdFLfor", 8, 17, 34, 15);
    // 03FF is 1023, the last address of a 1024-word flash, and 7F below is 127, the last of 128
    // bytes; both agree with the initial size labels.
    meEndRdFL = place(new MaskedHexEdit(4, QStringLiteral("03FF"), gbReadFor), "meEndRdFL", 44, 15, 45, 17, ru("Чт FL до"));
    cbRdEEfor = place(checkBox(gbReadFor, QStringLiteral("EE"), true), "cbRdEEfor", 8, 35, 34, 15);
    meEndRdEE = place(new MaskedHexEdit(2, QStringLiteral("7F"), gbReadFor), "meEndRdEE", 58, 33, 23, 17, ru("Чт EE до"));

    gbClear = place(new QGroupBox(ru("Стирание"), this), "gbClear", 112, 75, 81, 42, ru("Стир.редастора"));
    sdClrFL = place(toggleButton(gbClear, QStringLiteral("F"), true), "sdClrFL", 9, 17, 15, 18, QStringLiteral("Flash"));
    sdClr2000 = place(toggleButton(gbClear, QStringLiteral("C"), true), "sdClr2000", 24, 17, 15, 18, QStringLiteral("Cfg, ID"));
    sdClrEE = place(toggleButton(gbClear, QStringLiteral("E"), true), "sdClrEE", 40, 17, 15, 18, QStringLiteral("EEprom"));

    lbTdelPgm = place(new QLabel(ru("Тз"), this), "lbTdelPgm", 202, 86, 17, 16, ru("Задержка программирования, мс"));
    edTprg = place(new QLineEdit(QStringLiteral("20"), this), "edTprg", 222, 85, 35, 18);

    gbWrite = place(new QGroupBox(ru("Запись"), this), "gbWrite", 264, 5, 121, 100);
    cbPgmFL = place(checkBox(gbWrite, QStringLiteral("Flash"), true), "cbPgmFL", 8, 15, 57, 14);
    meBegFL = place(new MaskedHexEdit(4, QStringLiteral("0000"), gbWrite), "meBegFL", 70, 13, 43, 17, ru("Запись FL от"));
    meEndFL = place(new MaskedHexEdit(4, QStringLiteral("0000"), gbWrite), "meEndFL", 70, 29, 43, 17, ru("Запись FL до"));
    cbPgmCfg = place(checkBox(gbWrite, QStringLiteral("Cfg"), true), "cbPgmCfg", 8, 31, 49, 15);
    cbPgmID = place(checkBox(gbWrite, QStringLiteral("ID"), true), "cbPgmID", 8, 48, 41, 14);
    cbPgmEE = place(checkBox(gbWrite, QStringLiteral("EEprom"), true), "cbPgmEE", 8, 65, 68, 14);
    meBegEE = place(new MaskedHexEdit(2, QStringLiteral("00"), gbWrite), "meBegEE", 87, 47, 26, 17, ru("Запись EE от"));
    meEndEE = place(new MaskedHexEdit(2, QStringLiteral("00"), gbWrite), "meEndEE", 87, 63, 26, 17, ru("Запись EE до"));
    cbPgmCalibr = place(checkBox(gbWrite, QStringLiteral("OscCal"), false), "cbPgmCalibr", 8, 82, 57, 14);
    cbPgmCalibr->setFont(smallerFont(cbPgmCalibr));
    // An explicitly hidden child stays hidden when the window is shown, until something shows it
    // by name.
    cbPgmCalibr->hide();
    btRetlw = place(new QPushButton(QStringLiteral("R"), gbWrite), "btRetlw", 68, 82, 17, 14, ru("Запись RETLW"));
    btRetlw->setFont(smallerFont(btRetlw));
    btRetlw->hide();
    meCalibr = place(new MaskedHexEdit(2, QStringLiteral("80"), gbWrite), "meCalibr", 87, 80, 26, 17, ru("Калибровка 4МГц"));

    // The caption is also data: modeCaption() passes this text to the chip operations, so
    // rewording it changes what they receive.
    sbModeP = place(toggleButton(this, QStringLiteral("Pgm"), false), "sbModeP", 264, 108, 57, 21, ru("Прогр/Стир+Прогр"));
    sdExit = place(new QToolButton(this), "sdExit", 336, 108, 49, 21, ru("Alt-x - выход"));
    sdExit->setText(ru("Выход"));
}

void ProgrammerWindow::buildConfigurationGroup()
{
    gbCFG = place(new QGroupBox(ru("Конфигурация"), this), "gbCFG", 8, 138, 377, 87);
    for (int n = 0; n < kMaxConfigFields; ++n) {
        const int column = n / 3;
        const int row = n % 3;
        lbCfg[n] = new QLabel(QLatin1String(kDesignCaptions[n]), gbCFG);
        lbCfg[n]->setObjectName(QStringLiteral("lbCfg%1").arg(n));
        lbCfg[n]->move(kFieldLabelLeft[column], kFieldLabelTop[n]);
        lbCfg[n]->adjustSize();
        cbCfg[n] = new QComboBox(gbCFG);
        place(cbCfg[n], "", kFieldBoxLeft[column], kFieldBoxTop[row], kFieldBoxWidth[column], kFieldBoxHeight);
        cbCfg[n]->setObjectName(QStringLiteral("cbCfg%1").arg(n));
    }
    lbSizeFL = place(new QLabel(QStringLiteral("FL=1024"), gbCFG), "lbSizeFL", 328, 25, 47, 13, ru("Р-р FL,слов"));
    lbSizeEE = place(new QLabel(QStringLiteral("EE=128"), gbCFG), "lbSizeEE", 328, 46, 47, 13, ru("Р-р EE,байт"));
    lbSizeFL->setFont(smallerFont(lbSizeFL));
    lbSizeEE->setFont(smallerFont(lbSizeEE));

    // The chip-type box sits on the group's frame, above it.
    cbTipPic = place(new QComboBox(this), "cbTipPic", 125, 133, 90, 24, ru("Тип PIC`a"));
    cbTipPic->setEditable(true);
    cbTipPic->addItems(ChipNames());
    cbTipPic->setMaxVisibleItems(10);
    cbTipPic->setInsertPolicy(QComboBox::NoInsert);
    // The box shows the family's first name, not the item chosen, and only a
    // choice from the list gives it a position. An editable combo box matches
    // its text to an item whenever its edit loses the focus or gets Enter, and
    // selects that item as if the user had chosen it; that matching is taken
    // away.
    QObject::disconnect(cbTipPic->lineEdit(), &QLineEdit::editingFinished, cbTipPic, nullptr);
    cbTipPic->raise();
}

void ProgrammerWindow::buildLowerArea()
{
    ProgressBar = place(new QProgressBar(this), "ProgressBar", 8, 232, 377, 10);
    // setProgress passes percentages straight to the bar, so the range has to stay 0 to 100.
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    edNameHex = place(new QLineEdit(this), "edNameHex", 8, 248, 145, 20);
    lbID = place(new QLabel(QStringLiteral("ID"), this), "lbID", 168, 249, 17, 13, ru("Время Зп,Стир, мсек"));
    meID = place(new MaskedHexEdit(4, QStringLiteral("FFFF"), this), "meID", 184, 247, 49, 20);
    edAdrTmp = place(new QLineEdit(this), "edAdrTmp", 336, 248, 49, 20);
    // Shown and hidden through the operation host's setAddressVisible.
    edAdrTmp->hide();
    // The editor is given the address of the window's own image, not a copy. Children left to
    // QWidget's destructor are deleted after the window's members, so the editor's destructor must
    // not touch the image.
    tcEditMemory = new MemoryEditor(&m_image, this);
    tcEditMemory->setGeometry(8, 272, 377, 169);
}
