#include "monitor/window/monitorwindow.h"

#include "common/hotkeyqueue.h"
#include "common/physicalkey.h"
#include "common/windowkeys.h"
#include "monitor/exchange/requests.h"
#include "monitor/link/baudtext.h"
#include "monitor/plot/plotwindow.h"
#include "monitor/recording/framerecorder.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/hexfield.h"
#include "monitor/window/lamps.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <chrono>

// The button pictures live in this library; a static library's resources
// are registered by hand.
static void RegisterPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace {
constexpr int kClientWidth = 359;
constexpr int kClientHeight = 394;
constexpr std::chrono::milliseconds kLampTime{100};
// DejaVu Sans and Liberation Sans run wider than the small sans the window
// was drawn for; at these sizes every caption fits its control.
constexpr int kWindowFontPixels = 11;
constexpr int kControlFontPixels = 12;
constexpr int kNarrowButtonFontPixels = 11;
constexpr int kComparisonFontPixels = 9;
constexpr int kBitLabelFontPixels = 10;

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QFont SansFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixels);
    return font;
}
} // namespace

MonitorWindow::MonitorWindow(LinkOpener openLink, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_openLink(std::move(openLink))
    , m_reportError([this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); })
    , m_link(std::make_unique<NoPortLink>())
    , m_hotKeys(new HotKeyQueue(this))
{
    RegisterPictures();
    setObjectName("Form1");
    setWindowTitle("Tulvar. v02");
    setFixedSize(kClientWidth, kClientHeight);
    setFont(SansFont(kWindowFontPixels));

    BuildStatusRow();
    BuildPortRow();
    BuildRunRow();
    BuildReadRows();
    BuildWriteRow();
    BuildBreakRows();
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QLabel*>(control) || control->objectName().startsWith("Panel"))
            control->setFont(SansFont(kControlFontPixels));
    }
    // The 17-pixel reset buttons and the 13-pixel comparison buttons are too
    // narrow for their captions ("Cp", "!=") at the controls' size.
    for (QWidget* reset : {m_SpeedButton1, m_SpeedButton2, m_SpeedButton3})
        reset->setFont(SansFont(kNarrowButtonFontPixels));
    for (QWidget* comparison : {m_sdHvDn, m_sdHvEq, m_sdHvUp, m_sdHvNe})
        comparison->setFont(SansFont(kComparisonFontPixels));
    // The bit labels have the 12 pixels between their row and the check-boxes.
    for (int bit = 0; bit < 8; ++bit)
        findChild<QLabel*>(QStringLiteral("lbBit%1").arg(bit))->setFont(SansFont(kBitLabelFontPixels));
    m_TimerRx.setInterval(kLampTime);
    m_TimerTx.setInterval(kLampTime);
    ConnectHandlers();
    WatchFrames();
    // The status line is first in the tab order and has the focus at start.
    setTabOrder(m_edTextRs, m_cbNcomm);
    m_edTextRs->setFocus();
    qApp->installEventFilter(this);
    FormCreate();
}

MonitorWindow::~MonitorWindow()
{
    qApp->removeEventFilter(this);
    delete m_plot.data(); // it watches the exchange, which goes before the window's children
    m_exchange.StopObserving(*m_cells);
    m_exchange.StopObserving(*m_breaks);
}

void MonitorWindow::ConnectHandlers()
{
    connect(m_sdOnOfRs, &QToolButton::clicked, this, &MonitorWindow::sdOnOfRsClick);
    connect(m_sdOnOf5v, &QToolButton::clicked, this, &MonitorWindow::sdOnOf5vClick);
    connect(m_sdOnOfMon, &QToolButton::clicked, this, &MonitorWindow::sdOnOfMonClick);
    connect(m_cbNcomm, &QComboBox::currentTextChanged, this, &MonitorWindow::cbNcommChange);
    connect(m_cbNcomm, &QComboBox::activated, this, &MonitorWindow::cbNcommChosen);
    // After the box's own handling of Enter, which may match the name to an item.
    connect(m_cbNcomm->lineEdit(), &QLineEdit::returnPressed, this, &MonitorWindow::cbNcommTyped);
    connect(m_cbV232, &QComboBox::activated, this, &MonitorWindow::cbV232Click);
    connect(m_sdRun, &QToolButton::clicked, this, &MonitorWindow::sdRunClick);
    connect(m_sdHalt, &QToolButton::clicked, this, &MonitorWindow::sdHaltClick);
    connect(m_sdStep, &QToolButton::clicked, this, &MonitorWindow::sdStepClick);
    connect(m_sdRdRg1, &QToolButton::clicked, this, &MonitorWindow::sdRdRg1Click);
    connect(m_sdRdRg2, &QToolButton::clicked, this, &MonitorWindow::sdRdRg2Click);
    connect(m_sdRdEe, &QToolButton::clicked, this, &MonitorWindow::sdRdEeClick);
    connect(m_sdWrRg, &QToolButton::clicked, this, &MonitorWindow::sdWrRgClick);
    connect(m_sdWrEe, &QToolButton::clicked, this, &MonitorWindow::sdWrEeClick);
    connect(&m_TimerRx, &QTimer::timeout, this, &MonitorWindow::TimerRxTimer);
    connect(&m_TimerTx, &QTimer::timeout, this, &MonitorWindow::TimerTxTimer);
    for (int bit = 0; bit < 8; ++bit) {
        const auto i = static_cast<std::size_t>(bit);
        // toggled: the mask follows the box whoever changes it.
        connect(m_cbHp[i], &QCheckBox::toggled, this, [this, bit] { cbHpClick(bit); });
        connect(m_cbHb[i], &QCheckBox::toggled, this, [this, bit] { cbHbClick(bit); });
    }
    connect(m_sdSetBit, &QToolButton::clicked, this, &MonitorWindow::sdSetBitClick);
    connect(m_sdHvDn, &QToolButton::clicked, this, &MonitorWindow::sdHvDnClick);
    connect(m_sdHvEq, &QToolButton::clicked, this, &MonitorWindow::sdHvEqClick);
    connect(m_sdHvUp, &QToolButton::clicked, this, &MonitorWindow::sdHvUpClick);
    connect(m_sdHvNe, &QToolButton::clicked, this, &MonitorWindow::sdHvNeClick);
    connect(m_SpeedButton1, &QToolButton::clicked, this, &MonitorWindow::SpeedButton1Click);
    connect(m_SpeedButton2, &QToolButton::clicked, this, &MonitorWindow::SpeedButton2Click);
    connect(m_SpeedButton3, &QToolButton::clicked, this, &MonitorWindow::SpeedButton3Click);
    connect(m_sdExit, &QToolButton::clicked, this, &MonitorWindow::sdExitClick);
    connect(m_sdPlot, &QToolButton::clicked, this, &MonitorWindow::sdPlotClick);
}

// The grids show the frames, and the break conditions test them.
void MonitorWindow::WatchFrames()
{
    m_cells = std::make_unique<FrameCells>(*m_sgDataRg1, *m_sgDataRg2, *m_sgDataEeRd);
    m_breaks = std::make_unique<BreakWatch>(
        m_exchange, [this] { return ReadBreakSettings(); }, [this](const BreakHits& hits) { LightBreakLamps(hits); });
    m_exchange.Observe(*m_cells);
    m_exchange.Observe(*m_breaks);
    m_recorder = std::make_unique<FrameRecorder>(m_exchange);
    connect(m_recorder.get(), &FrameRecorder::stopped, this, &MonitorWindow::RecordingStopped);
}

void MonitorWindow::FormCreate()
{
    m_HpMask = 0;
    m_HbMask = 0;
}

void MonitorWindow::SetStatus(const QString& text)
{
    m_statusHeld = false;
    m_edTextRs->setText(text);
}

void MonitorWindow::DropLink()
{
    m_link = std::make_unique<NoPortLink>();
}

// ---- Port and supply ------------------------------------------------------

void MonitorWindow::sdOnOfRsClick()
{
    if (!m_sdOnOfRs->isChecked()) {
        m_link->CloseLink();
        DropLink();
        SetStatus(U("Порт закрыт"));
        m_sdOnOf5v->setChecked(false);
        m_sdOnOfMon->setChecked(false);
        m_sdHalt->setChecked(true); // and Run up, as the pair keeps one down
        return;
    }
    auto link = m_openLink(m_cbNcomm->currentText());
    if (!link) {
        DropLink();
        SetStatus(U("Порт занят"));
        return;
    }
    m_link = std::move(link);
    SetStatus(U("Порт открыт"));
    const auto baud = BaudRateFromText(m_cbV232->currentText());
    if (const auto* reason = std::get_if<QString>(&baud)) {
        // The port stays open with the settings it already had.
        m_reportError(*reason);
        return;
    }
    m_link->Configure(std::get<std::int32_t>(baud));
}

void MonitorWindow::sdOnOf5vClick()
{
    if (!m_sdOnOfRs->isChecked()) {
        SetStatus(U("Откройте порт"));
        m_sdOnOf5v->setChecked(false);
        return;
    }
    if (m_sdOnOf5v->isChecked()) {
        SetStatus(U("5v включено"));
        m_link->SetTargetPower(true);
        return;
    }
    SetStatus(QString());
    m_link->SetTargetPower(false);
    m_sdOnOfMon->setChecked(false);
    m_sdHalt->setChecked(true);
}

// On every change of the name, typed or chosen, the port closes. The focus
// moves to the status line on a choice from the list (cbNcommChosen) and on
// Enter after a typed name (cbNcommTyped): a user typing a device name such
// as /dev/ttyUSB0 keeps typing until then.
void MonitorWindow::cbNcommChange()
{
    if (m_sdOnOfRs->isChecked()) {
        m_sdOnOfRs->setChecked(false);
        m_link->ClosePort(); // at once, the lines as they are
        DropLink();
        SetStatus(U("Порт закрыт"));
    }
    m_sdOnOf5v->setChecked(false);
    m_sdOnOfMon->setChecked(false);
}

void MonitorWindow::cbNcommChosen()
{
    if (ChosenFromList(m_cbNcomm))
        m_edTextRs->setFocus();
}

void MonitorWindow::cbNcommTyped()
{
    m_edTextRs->setFocus();
}

void MonitorWindow::cbV232Click()
{
    // A new rate takes effect at the next open.
    if (ChosenFromList(m_cbV232))
        m_edTextRs->setFocus();
}

// Both boxes report a typed text confirmed by Enter, or by leaving the box,
// in the same way as a choice from their list. A choice sends the focus to
// the status line; a typed text leaves it where the user put it, so a
// click into another control keeps the focus there (Enter after a typed
// port name moves it on: cbNcommTyped).
bool MonitorWindow::ChosenFromList(QComboBox* box)
{
    const bool typed = m_enterPressedIn == box || !box->hasFocus();
    m_enterPressedIn = nullptr;
    return !typed;
}

// ---- Exchange ---------------------------------------------------------------

void MonitorWindow::sdOnOfMonClick()
{
    if (!m_sdOnOfRs->isChecked()) {
        SetStatus(U("Откройте порт"));
        m_sdOnOfMon->setChecked(false);
        return;
    }
    if (!m_sdOnOf5v->isChecked()) {
        SetStatus(U("5v выключено"));
        m_sdOnOfMon->setChecked(false);
        return;
    }
    if (!m_sdOnOfMon->isChecked())
        return; // a running loop ends after its pass
    // A request left from an earlier exchange is dropped, and so is what
    // was awaited of one sent then; a click while the start shows its
    // message below is a request of this exchange.
    m_exchange.Begin();
    if (!m_sdRun->isChecked() && !m_sdHalt->isChecked())
        m_sdHalt->setChecked(true);
    (State().LastReadWasEeprom ? m_sdRdEe : m_sdRdRg1)->setChecked(true);
    SetStatus(U("Отключите MCLR"));
    ProcessEvents();
    if (m_closed) { // the window was closed in the meantime: no exchange starts
        m_sdOnOfMon->setChecked(false);
        return;
    }
    m_sdOnOfMon->setChecked(true);
    ++m_exchangeDepth;
    m_exchange.Loop(*this);
    --m_exchangeDepth;
    if (m_exchangeDepth == 0)
        m_recorder->Stop(); // a recording ends with the exchange
}

bool MonitorWindow::ExchangeMayGoOn()
{
    return !m_closed && m_sdOnOfRs->isChecked() && m_sdOnOf5v->isChecked() && m_sdOnOfMon->isChecked();
}

void MonitorWindow::ProcessEvents()
{
    QCoreApplication::processEvents();
    // Keys delivered in this processing act now, between the same two passes.
    m_hotKeys->runWaiting();
}

// The exchange empties the status line once a pass, so that a message lasts
// one pass; a request that was given up stays told until the next request.
void MonitorWindow::ClearStatus()
{
    if (!m_statusHeld)
        SetStatus(QString());
}

// What became of a request the user does not see in the frames is said in
// the status line, and stays until the next request.
void MonitorWindow::RequestSettled(const MonitorRequest&, RequestFate fate)
{
    QString notice;
    switch (fate) {
    case RequestFate::Done: return;
    case RequestFate::NotSent: notice = U("Запрос не отправлен"); break;
    case RequestFate::NotTaken: notice = U("Запрос не выполнен"); break;
    case RequestFate::Unknown: notice = U("Запрос не подтвержден"); break;
    }
    SetStatus(notice);
    m_statusHeld = true;
}

void MonitorWindow::LightRxLamp()
{
    m_ShapeRx->SetLit(true);
    if (!m_TimerRx.isActive())
        m_TimerRx.start();
}

void MonitorWindow::LightTxLamp()
{
    m_ShapeTx->SetLit(true);
    if (!m_TimerTx.isActive())
        m_TimerTx.start();
}

void MonitorWindow::TimerRxTimer()
{
    m_ShapeRx->SetLit(false);
    m_TimerRx.stop();
}

void MonitorWindow::TimerTxTimer()
{
    m_ShapeTx->SetLit(false);
    m_TimerTx.stop();
}

void MonitorWindow::ShowHalted()
{
    m_sdHalt->setChecked(true);
}

void MonitorWindow::ShowRunning()
{
    m_sdRun->setChecked(true);
}

// ---- Requests ---------------------------------------------------------------

bool MonitorWindow::RefuseRequestWhenOff()
{
    if (m_sdOnOfMon->isChecked()) {
        m_statusHeld = false; // a new request: a notice of a given-up one has done its work
        return false;
    }
    SetStatus(U("Обмен выключен"));
    return true;
}

// The request handlers map their fields to a request here, and nowhere else.
void MonitorWindow::sdRunClick()
{
    if (!RefuseRequestWhenOff())
        m_exchange.Request(MonitorRequest::Run());
}

void MonitorWindow::sdHaltClick()
{
    if (!RefuseRequestWhenOff())
        m_exchange.Request(MonitorRequest::Halt());
}

void MonitorWindow::sdStepClick()
{
    if (RefuseRequestWhenOff())
        return;
    m_sdHalt->setChecked(true);
    m_exchange.Request(MonitorRequest::Step());
}

void MonitorWindow::sdRdRg1Click()
{
    if (!RefuseRequestWhenOff())
        m_exchange.Request(MonitorRequest::Read(MonitorMemory::Ram, AddressFromText(m_meAdrRgRd1->Text()),
                                                CountFromText(m_meNbRg->Text()), 1));
}

void MonitorWindow::sdRdRg2Click()
{
    if (!RefuseRequestWhenOff())
        m_exchange.Request(MonitorRequest::Read(MonitorMemory::Ram, AddressFromText(m_meAdrRgRd2->Text()),
                                                CountFromText(m_meNbRg2->Text()), 2));
}

void MonitorWindow::sdRdEeClick()
{
    if (!RefuseRequestWhenOff())
        m_exchange.Request(MonitorRequest::Read(MonitorMemory::Eeprom, AddressFromText(m_meAdrEeRd->Text()),
                                                CountFromText(m_meNbEe->Text())));
}

void MonitorWindow::sdWrRgClick()
{
    if (!RefuseRequestWhenOff())
        m_exchange.Request(MonitorRequest::Write(MonitorMemory::Ram, AddressFromText(m_meAdrRgWr->Text()),
                                                 ByteFromText(m_meDataRgWr->Text())));
}

// The field holds 000..1FF, so its first digit tells the high address bit
// and the last two the address byte.
void MonitorWindow::sdWrEeClick()
{
    if (!RefuseRequestWhenOff())
        m_exchange.Request(MonitorRequest::Write(MonitorMemory::Eeprom, AddressFromText(m_meAdrEeWr->Text()),
                                                 ByteFromText(m_meDataEeWr->Text())));
}

// ---- Break conditions -----------------------------------------------------

// The break settings as the controls hold them now, read for every frame
// tested, so a change applies from the next frame on.
BreakSettings MonitorWindow::ReadBreakSettings() const
{
    BreakSettings settings;
    settings.HpMask = m_HpMask;
    settings.hpAddress = AddressFromText(m_meAdrHp->Text());
    settings.HbMask = m_HbMask;
    settings.hbAddress = AddressFromText(m_meAdrHb->Text());
    settings.haltOnOne = m_sdSetBit->text() == QLatin1String("1");
    settings.less = m_sdHvDn->isChecked();
    settings.equal = m_sdHvEq->isChecked();
    settings.greater = m_sdHvUp->isChecked();
    settings.notEqual = m_sdHvNe->isChecked();
    settings.hvAddress = AddressFromText(m_meAdrHv->Text());
    settings.hvValue = ByteFromText(m_meDataHv->Text());
    return settings;
}

void MonitorWindow::LightBreakLamps(const BreakHits& hits)
{
    for (std::size_t bit = 0; bit < 8; ++bit) {
        if (hits.hpLamps & (1u << bit))
            m_lbHp[bit]->SetLit(true);
        if (hits.hbLamps & (1u << bit))
            m_lbHb[bit]->SetLit(true);
    }
    if (hits.lessLamp)
        m_lbHvDn->SetLit(true);
    if (hits.equalLamp)
        m_lbHvEq->SetLit(true);
    if (hits.greaterLamp)
        m_lbHvUp->SetLit(true);
    if (hits.notEqualLamp)
        m_lbHvNe->SetLit(true);
}

void MonitorWindow::cbHpClick(int bit)
{
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    m_HpMask = m_cbHp[static_cast<std::size_t>(bit)]->isChecked() ? (m_HpMask | mask) : (m_HpMask & ~mask);
    m_lbHp[static_cast<std::size_t>(bit)]->SetLit(false);
}

void MonitorWindow::cbHbClick(int bit)
{
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    m_HbMask = m_cbHb[static_cast<std::size_t>(bit)]->isChecked() ? (m_HbMask | mask) : (m_HbMask & ~mask);
    m_lbHb[static_cast<std::size_t>(bit)]->SetLit(false);
}

void MonitorWindow::sdSetBitClick()
{
    m_sdSetBit->setText(m_sdSetBit->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void MonitorWindow::sdHvDnClick()
{
    if (m_sdHvDn->isChecked()) {
        m_sdHvUp->setChecked(false);
        m_sdHvNe->setChecked(false);
    }
    m_lbHvDn->SetLit(false);
}

void MonitorWindow::sdHvEqClick()
{
    m_sdHvNe->setChecked(false);
    m_lbHvEq->SetLit(false);
}

void MonitorWindow::sdHvUpClick()
{
    if (m_sdHvUp->isChecked()) {
        m_sdHvDn->setChecked(false);
        m_sdHvNe->setChecked(false);
    }
    m_lbHvUp->SetLit(false);
}

void MonitorWindow::sdHvNeClick()
{
    m_sdHvDn->setChecked(false);
    m_sdHvEq->setChecked(false);
    m_sdHvUp->setChecked(false);
    m_lbHvNe->SetLit(false);
}

void MonitorWindow::SpeedButton1Click()
{
    for (Lamp* lamp : m_lbHp)
        lamp->SetLit(false);
}

void MonitorWindow::SpeedButton2Click()
{
    for (Lamp* lamp : m_lbHb)
        lamp->SetLit(false);
}

void MonitorWindow::SpeedButton3Click()
{
    for (Lamp* lamp : {m_lbHvDn, m_lbHvEq, m_lbHvUp, m_lbHvNe})
        lamp->SetLit(false);
}

// ---- Plot and recording ---------------------------------------------------

void MonitorWindow::sdPlotClick()
{
    if (!m_plot) {
        m_plot = new PlotWindow(
            m_exchange, *m_recorder, [this](const auto& chooseFile) { return StartRecording(chooseFile); }, this);
        m_plot->SetErrorReporter([this](const QString& message) { m_reportError(message); });
    }
    m_plot->show();
    m_plot->raise();
    m_plot->activateWindow();
}

// A recording goes with a running exchange: started without one it would
// hold nothing.
bool MonitorWindow::StartRecording(const std::function<QString()>& chooseFile)
{
    if (RefuseRequestWhenOff())
        return false;
    const QString path = chooseFile();
    if (path.isEmpty())
        return false;
    QString reason;
    if (m_recorder->Start(path, reason))
        return true;
    m_reportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason));
    return false;
}

// A recording that stopped by itself is told until the next request, as a
// request that was given up is.
void MonitorWindow::RecordingStopped()
{
    if (m_recorder->Failure() == RecordingFailure::None)
        return;
    SetStatus(RecordingStatusText(m_recorder->Failure()));
    m_statusHeld = true;
}

// ---- Keys and exit --------------------------------------------------------

bool MonitorWindow::eventFilter(QObject* watched, QEvent* event)
{
    NoteComboBoxConfirmation(watched, event);
    if (event->type() != QEvent::KeyPress || !IsWindowsKey(watched, this))
        return false;
    if (!FormKeyDown(static_cast<QKeyEvent*>(event)))
        return false; // not a hot key: the focused control's
    // A hot key is the window's alone: a port box would open its list on
    // F4, and an open list would take the keys that follow.
    CloseWindowsPopup(this);
    return true;
}

// Whether Enter was the last thing the user did in the port or baud box
// tells a typed text from a choice from the list (see ChosenFromList).
void MonitorWindow::NoteComboBoxConfirmation(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::MouseButtonPress)
        return;
    m_enterPressedIn = nullptr;
    if (event->type() != QEvent::KeyPress)
        return;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    for (QComboBox* box : {m_cbNcomm, m_cbV232}) {
        if (watched == box || watched == box->lineEdit())
            m_enterPressedIn = box;
    }
}

// Alt+X acts at once: it only puts the port button up and asks the program
// to end. The F-keys run their buttons' handlers once the key has been
// delivered (see HotKeyQueue): F4 runs the exchange loop, F2 may show an
// error box, and the others follow them in the order the keys came.
bool MonitorWindow::FormKeyDown(QKeyEvent* key)
{
    // Alt+X by the key's place, so that it works with a Russian layout too.
    if (PhysicalKey(*key) == Qt::Key_X && key->modifiers().testFlag(Qt::AltModifier)) {
        sdExitClick();
        return true;
    }
    std::function<void()> action;
    switch (key->key()) {
    case Qt::Key_F2:
        action = [this] {
            m_sdOnOfRs->toggle();
            sdOnOfRsClick();
        };
        break;
    case Qt::Key_F3:
        action = [this] {
            m_sdOnOf5v->toggle();
            sdOnOf5vClick();
        };
        break;
    case Qt::Key_F4:
        action = [this] {
            m_sdOnOfMon->toggle();
            sdOnOfMonClick();
        };
        break;
    case Qt::Key_F5:
        action = [this] {
            sdHaltClick();
            m_sdHalt->setChecked(true);
        };
        break;
    case Qt::Key_F7:
        action = [this] { sdPlotClick(); };
        break;
    case Qt::Key_F8:
        action = [this] { sdStepClick(); };
        break;
    case Qt::Key_F9:
        action = [this] {
            sdRunClick();
            m_sdRun->setChecked(true);
        };
        break;
    default:
        return false;
    }
    m_hotKeys->post(std::move(action));
    return true;
}

void MonitorWindow::sdExitClick()
{
    // A running exchange ends after its pass; the port is released when the
    // program ends.
    m_sdOnOfRs->setChecked(false);
    m_hotKeys->dropWaiting(); // no key pressed before the exit acts after it
    emit exitRequested();
}

void MonitorWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window while the exchange runs (or is about to start)
    // stops the exchange first: the loop ends after its pass and the
    // program then ends as usual.
    m_closed = true;
    m_sdOnOfMon->setChecked(false);
    event->accept();
}

void MonitorWindow::showEvent(QShowEvent* event)
{
    m_closed = false;
    QWidget::showEvent(event);
}
