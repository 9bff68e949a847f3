// The window's controls, row by row, at their places. Rows are named by
// their top edge; what each control shows (caption, picture, hint, initial
// state) is given where it is made.

#include "common/portname.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/hexfield.h"
#include "monitor/window/lamps.h"
#include "monitor/window/monitorwindow.h"
#include "monitor/window/updownspinner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
constexpr int kLeft = 8;
constexpr int kPictureButton = 32;
constexpr QSize kPictureSize{24, 24};
constexpr int kSpinnerWidth = 15;
constexpr int kFieldHeight = 21;
constexpr int kBitColumnLeft = 106;
constexpr int kBitColumnPitch = 16;
// The row of bit labels over the check-box columns; it ends where the
// check-boxes of the first break row begin.
constexpr int kBitLabelTop = 278;
constexpr int kBitLabelHeight = 12;
const QColor kBreakLampLit{255, 0, 0};
const QColor kTrafficLampLit{0, 255, 0};

int BitColumnX(int bit)
{
    return kBitColumnLeft + (7 - bit) * kBitColumnPitch;
}

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

QToolButton* MonitorWindow::MakeButton(const QString& name, const QString& caption, const QString& hint,
                                       QRect place, bool checkable)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setGeometry(place);
    return button;
}

HexField* MonitorWindow::MakeField(int kind, const QString& edit, const QString& spinner, const QString& hint,
                                   const QString& initial, QRect editPlace)
{
    auto* field = new HexField(static_cast<HexFieldKind>(kind), edit, spinner, hint, initial, this);
    field->Edit()->setGeometry(editPlace);
    field->Spinner()->setGeometry(editPlace.right() + 1, editPlace.top(), kSpinnerWidth, editPlace.height());
    return field;
}

void MonitorWindow::BuildStatusRow()
{
    m_edTextRs = new QLineEdit(this);
    m_edTextRs->setObjectName("edTextRs");
    m_edTextRs->setReadOnly(true);
    m_edTextRs->setGeometry(kLeft, 16, 177, kFieldHeight);
    m_sdExit = MakeButton("sdExit", U("Выход"), "Alt-X", QRect(width() - kLeft - 52, 16, 52, 23), false);
}

void MonitorWindow::BuildPortRow()
{
    constexpr int top = 56;
    m_sdOnOfRs = MakeButton("sdOnOfRs", {}, U("COM-порт"), QRect(kLeft, top, kPictureButton, kPictureButton), true);
    m_sdOnOfRs->setIcon(QIcon(":/pictures/port.png"));
    m_cbNcomm = new QComboBox(this);
    m_cbNcomm->setObjectName("cbNcomm");
    m_cbNcomm->setEditable(true);
    // A typed name (a USB adapter's device, say) is used as typed; it does
    // not join the list.
    m_cbNcomm->setInsertPolicy(QComboBox::NoInsert);
    m_cbNcomm->addItems(PortBoxNames());
    m_cbNcomm->setCurrentText(QStringLiteral("com1"));
    m_cbNcomm->setGeometry(44, top + 5, 66, 22);
    m_sdOnOf5v = MakeButton("sdOnOf5v", {}, U("5 вольт"), QRect(116, top, kPictureButton, kPictureButton), true);
    m_sdOnOf5v->setIcon(QIcon(":/pictures/power.png"));
    m_sdOnOfMon = MakeButton("sdOnOfMon", {}, U("Обмен"), QRect(152, top, kPictureButton, kPictureButton), true);
    m_sdOnOfMon->setIcon(QIcon(":/pictures/exchange.png"));
    m_cbV232 = new QComboBox(this);
    m_cbV232->setObjectName("cbV232");
    m_cbV232->setEditable(true);
    m_cbV232->addItems({"9600", "19200", "38400", "57600", "115200"});
    m_cbV232->setCurrentText(QStringLiteral("9600"));
    m_cbV232->setGeometry(190, top + 5, 72, 22);
}

void MonitorWindow::BuildRunRow()
{
    constexpr int top = 96;
    m_sdRun = MakeButton("sdRun", {}, "Run", QRect(kLeft, top, kPictureButton, kPictureButton), true);
    m_sdRun->setIcon(QIcon(":/pictures/run.png"));
    m_sdHalt = MakeButton("sdHalt", {}, "Halt", QRect(44, top, kPictureButton, kPictureButton), true);
    m_sdHalt->setIcon(QIcon(":/pictures/halt.png"));
    m_sdStep = MakeButton("sdStep", {}, "Step", QRect(80, top, kPictureButton, kPictureButton), false);
    m_sdStep->setIcon(QIcon(":/pictures/step.png"));
    // The plot window's button, in the room the row leaves, under the
    // exchange it plots.
    m_sdPlot = MakeButton("sdPlot", {}, U("График"), QRect(152, top, kPictureButton, kPictureButton), false);
    m_sdPlot->setIcon(QIcon(":/pictures/plot.png"));
    for (auto* button : {m_sdOnOfRs, m_sdOnOf5v, m_sdOnOfMon, m_sdRun, m_sdHalt, m_sdStep, m_sdPlot})
        button->setIconSize(kPictureSize);
    // Group 1: once one is down, exactly one stays down.
    m_runHaltGroup = new QButtonGroup(this);
    m_runHaltGroup->setExclusive(true);
    m_runHaltGroup->addButton(m_sdRun);
    m_runHaltGroup->addButton(m_sdHalt);

    auto addLamp = [this, top](const char* caption, const char* name, int x) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setGeometry(x, top + 7, 16, 17);
        auto* lamp = new Lamp(Lamp::Shape::Circle, kTrafficLampLit, QPalette::Base, this);
        lamp->setObjectName(QString::fromLatin1(name));
        lamp->setGeometry(x + 17, top + 7, 12, 17);
        return lamp;
    };
    m_ShapeRx = addLamp("Rx", "ShapeRx", 276);
    m_ShapeTx = addLamp("Tx", "ShapeTx", 314);
}

void MonitorWindow::BuildReadRows()
{
    struct ReadRow {
        int top;
        const char* button;
        const char* caption;
        const char* hint;
        const char* address;
        const char* addressSpinner;
        const char* addressHint;
        const char* initialAddress;
        const char* grid;
        const char* gridHint;
        const char* count;
        const char* countSpinner;
        const char* countHint;
    };
    static const ReadRow rows[] = {
        {136, "sdRdRg1", "Rg1", "Чтение RAM 1", "meAdrRgRd1", "udAdrRgRd", "Адрес RAM 1", "020", "sgDataRg1",
         "Данные RAM 1", "meNbRg", "udNbRg", "Кол-во байт RAM 1"},
        {168, "sdRdRg2", "Rg2", "Чтение RAM 2", "meAdrRgRd2", "udAdrRgRd2", "Адрес RAM 2", "028", "sgDataRg2",
         "Данные RAM 2", "meNbRg2", "udNbRg2", "Кол-во байт RAM 2"},
        {200, "sdRdEe", "Ee", "Чтение EEPROM", "meAdrEeRd", "udAdrEeRd", "Адрес EEPROM", "000", "sgDataEeRd",
         "Данные EEPROM", "meNbEe", "udNbEe", "Кол-во байт EEPROM"},
    };
    QToolButton* buttons[3];
    HexField* addresses[3];
    HexField* counts[3];
    DataGrid* grids[3];
    for (int i = 0; i < 3; ++i) {
        const ReadRow& row = rows[i];
        buttons[i] = MakeButton(row.button, row.caption, U(row.hint), QRect(kLeft, row.top, 33, 25), true);
        addresses[i] = MakeField(static_cast<int>(HexFieldKind::Address), row.address, row.addressSpinner,
                                 U(row.addressHint), row.initialAddress, QRect(45, row.top + 2, 30, kFieldHeight));
        grids[i] = new DataGrid(row.grid, U(row.gridHint), this);
        grids[i]->setGeometry(96, row.top, 172, 25);
        counts[i] = MakeField(static_cast<int>(HexFieldKind::Count), row.count, row.countSpinner, U(row.countHint),
                              "1", QRect(274, row.top + 2, 18, kFieldHeight));
    }
    m_sdRdRg1 = buttons[0];
    m_sdRdRg2 = buttons[1];
    m_sdRdEe = buttons[2];
    m_meAdrRgRd1 = addresses[0];
    m_meAdrRgRd2 = addresses[1];
    m_meAdrEeRd = addresses[2];
    m_sgDataRg1 = grids[0];
    m_sgDataRg2 = grids[1];
    m_sgDataEeRd = grids[2];
    m_meNbRg = counts[0];
    m_meNbRg2 = counts[1];
    m_meNbEe = counts[2];
    // Group 2: once one is down, exactly one stays down.
    m_readGroup = new QButtonGroup(this);
    m_readGroup->setExclusive(true);
    for (auto* button : buttons)
        m_readGroup->addButton(button);
}

void MonitorWindow::BuildWriteRow()
{
    constexpr int top = 240;
    constexpr auto addressKind = static_cast<int>(HexFieldKind::Address);
    constexpr auto dataKind = static_cast<int>(HexFieldKind::Data);
    m_sdWrRg = MakeButton("sdWrRg", "Wrg", U("Запись в RAM"), QRect(kLeft, top, 33, 25), false);
    m_meAdrRgWr = MakeField(addressKind, "meAdrRgWr", "udAdrRgWr", U("Адрес RAM"), "020",
                            QRect(45, top + 2, 30, kFieldHeight));
    m_meDataRgWr = MakeField(dataKind, "meDataRgWr", "udDataRgWr", U("Байт данных RAM"), "00",
                             QRect(95, top + 2, 24, kFieldHeight));
    m_sdWrEe = MakeButton("sdWrEe", "Wee", U("Запись в EEPROM"), QRect(150, top, 33, 25), false);
    m_meAdrEeWr = MakeField(addressKind, "meAdrEeWr", "udAdrEeWr", U("Адрес EEPROM"), "000",
                            QRect(187, top + 2, 30, kFieldHeight));
    m_meDataEeWr = MakeField(dataKind, "meDataEeWr", "udDataEeWr", U("Байт данных EEPROM"), "00",
                             QRect(237, top + 2, 24, kFieldHeight));
}

void MonitorWindow::BuildBreakRows()
{
    constexpr auto addressKind = static_cast<int>(HexFieldKind::Address);
    constexpr auto dataKind = static_cast<int>(HexFieldKind::Data);
    for (int bit = 7; bit >= 0; --bit) {
        auto* label = new QLabel(QString::number(bit), this);
        label->setObjectName(QStringLiteral("lbBit%1").arg(bit));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setGeometry(BitColumnX(bit) - 1, kBitLabelTop, 15, kBitLabelHeight);
    }
    auto panel = [this](const char* name, const char* caption, const char* hint, int top) {
        auto* title = new QLabel(QString::fromLatin1(caption), this);
        title->setObjectName(QString::fromLatin1(name));
        title->setToolTip(U(hint));
        title->setFrameStyle(QFrame::Panel | QFrame::Raised);
        title->setAlignment(Qt::AlignCenter);
        title->setGeometry(kLeft, top, 40, 25);
    };
    auto checkRow = [this](const char* boxPrefix, const char* lampPrefix, const char* hintWord, int top,
                           std::array<QCheckBox*, 8>& boxes, std::array<Lamp*, 8>& lamps) {
        for (int bit = 0; bit < 8; ++bit) {
            auto* box = new QCheckBox(this);
            box->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(boxPrefix)).arg(bit));
            box->setToolTip(U("Разрешение %1 %2").arg(bit).arg(U(hintWord)));
            box->setFocusPolicy(Qt::NoFocus);
            box->setGeometry(BitColumnX(bit), top + 2, 14, 14);
            boxes[static_cast<std::size_t>(bit)] = box;
            auto* lamp = new Lamp(Lamp::Shape::Bar, kBreakLampLit, QPalette::Button, this);
            lamp->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(lampPrefix)).arg(bit));
            lamp->setGeometry(BitColumnX(bit) + 1, top + 19, 11, 4);
            lamps[static_cast<std::size_t>(bit)] = lamp;
        }
    };
    const QString reset = U("Сброс подсветки");

    panel("Panel1", "Hpnt", "Останов по точке", 288);
    m_meAdrHp = MakeField(addressKind, "meAdrHp", "udAdrHp", U("Адрес Останов по точке"), "020",
                          QRect(52, 290, 30, kFieldHeight));
    checkRow("cbHp", "lbHp", "точки", 288, m_cbHp, m_lbHp);
    m_SpeedButton1 = MakeButton("SpeedButton1", "Cp", reset, QRect(262, 290, 17, 17), false);

    panel("Panel2", "Hbit", "Останов по биту", 320);
    m_meAdrHb = MakeField(addressKind, "meAdrHb", "udAdrHb", U("Адрес Останов по биту"), "021",
                          QRect(52, 322, 30, kFieldHeight));
    checkRow("cbHb", "lbHb", "бита", 320, m_cbHb, m_lbHb);
    m_sdSetBit = MakeButton("sdSetBit", "1", U("Бит ="), QRect(238, 322, 17, 17), true);
    m_sdSetBit->setChecked(true);
    m_SpeedButton2 = MakeButton("SpeedButton2", "Cb", reset, QRect(262, 322, 17, 17), false);

    panel("Panel3", "Hval", "Останов по значению", 352);
    m_meAdrHv = MakeField(addressKind, "meAdrHv", "udAdrHv", U("Адрес Останов по значению"), "022",
                          QRect(52, 354, 30, kFieldHeight));
    m_meDataHv = MakeField(dataKind, "meDataHv", "udDataHv", U("Значение"), "80", QRect(100, 354, 24, kFieldHeight));
    struct Comparison {
        const char* button;
        const char* caption;
        const char* hint;
        const char* lamp;
        QToolButton** buttonSlot;
        Lamp** lampSlot;
    };
    const Comparison comparisons[] = {
        {"sdHvDn", "<", "Разрешение Меньше", "lbHvDn", &m_sdHvDn, &m_lbHvDn},
        {"sdHvEq", "=", "Разрешение Равны", "lbHvEq", &m_sdHvEq, &m_lbHvEq},
        {"sdHvUp", ">", "Разрешение Больше", "lbHvUp", &m_sdHvUp, &m_lbHvUp},
        {"sdHvNe", "!=", "Разрешение Не равны", "lbHvNe", &m_sdHvNe, &m_lbHvNe},
    };
    int x = 152;
    for (const Comparison& c : comparisons) {
        *c.buttonSlot = MakeButton(c.button, c.caption, U(c.hint), QRect(x, 352, 13, 21), true);
        auto* lamp = new Lamp(Lamp::Shape::Bar, kBreakLampLit, QPalette::Button, this);
        lamp->setObjectName(QString::fromLatin1(c.lamp));
        lamp->setGeometry(x + 1, 375, 11, 4);
        *c.lampSlot = lamp;
        x += 20;
    }
    m_SpeedButton3 = MakeButton("SpeedButton3", "Cv", reset, QRect(262, 354, 17, 17), false);
}
