#pragma once

// The monitor's one window: the port and supply, the exchange with its
// requests, the three data grids, the break conditions and the hex fields.
// The exchange runs inside the exchange button's handler and lets the
// window process its events once per pass; every other handler runs there.

#include "monitor/exchange/breakconditions.h"
#include "monitor/exchange/breakwatch.h"
#include "monitor/exchange/exchange.h"
#include "monitor/link/monitorlink.h"
#include "monitor/window/framecells.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class DataGrid;
class HexField;
class HotKeyQueue;
class Lamp;

class MonitorWindow : public QWidget, private ExchangeHost {
    Q_OBJECT
public:
    // Obtains the port a name stands for, or null when it cannot be had.
    using LinkOpener = std::function<std::unique_ptr<MonitorLink>(const QString& portName)>;
    // Shows a failure the user must acknowledge (the platform's error box).
    using ErrorReporter = std::function<void(const QString& message)>;

    explicit MonitorWindow(LinkOpener openLink = OpenMonitorLink, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    void SetErrorReporter(ErrorReporter report) { m_reportError = std::move(report); }
    const ExchangeState& State() const { return m_exchange.State(); }
    // Where others (a plot, a recording) watch the frames.
    Exchange& TheExchange() { return m_exchange; }
    bool ExchangeRunning() const { return m_exchangeDepth > 0; }

signals:
    // The exit button or Alt+X: the program is to end.
    void exitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Building the rows.
    void BuildStatusRow();
    void BuildPortRow();
    void BuildRunRow();
    void BuildReadRows();
    void BuildWriteRow();
    void BuildBreakRows();
    void ConnectHandlers();
    void WatchFrames();
    QToolButton* MakeButton(const QString& name, const QString& caption, const QString& hint, QRect place,
                            bool checkable);
    HexField* MakeField(int kind, const QString& edit, const QString& spinner, const QString& hint,
                        const QString& initial, QRect editPlace);

    // Port and supply.
    void sdOnOfRsClick();
    void sdOnOf5vClick();
    void cbNcommChange();
    void cbNcommChosen();
    void cbNcommTyped();
    void cbV232Click();
    bool ChosenFromList(QComboBox* box);
    // Exchange and requests.
    void sdOnOfMonClick();
    bool RefuseRequestWhenOff();
    void sdRunClick();
    void sdHaltClick();
    void sdStepClick();
    void sdRdRg1Click();
    void sdRdRg2Click();
    void sdRdEeClick();
    void sdWrRgClick();
    void sdWrEeClick();
    void TimerRxTimer();
    void TimerTxTimer();
    // Break conditions.
    void cbHpClick(int bit);
    void cbHbClick(int bit);
    void sdSetBitClick();
    void sdHvDnClick();
    void sdHvEqClick();
    void sdHvUpClick();
    void sdHvNeClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    BreakSettings ReadBreakSettings() const;
    void LightBreakLamps(const BreakHits& hits);
    // Keys and exit.
    bool FormKeyDown(QKeyEvent* key);
    void NoteComboBoxConfirmation(QObject* watched, QEvent* event);
    void sdExitClick();
    void FormCreate();

    // ExchangeHost
    void ClearStatus() override;
    void LightRxLamp() override;
    void LightTxLamp() override;
    void ShowHalted() override;
    void ShowRunning() override;
    void RequestSettled(const MonitorRequest& request, RequestFate fate) override;
    MonitorLink& Link() override { return *m_link; }
    bool ExchangeMayGoOn() override;
    void ProcessEvents() override;

    void SetStatus(const QString& text);
    void DropLink();

    LinkOpener m_openLink;
    ErrorReporter m_reportError;
    std::unique_ptr<MonitorLink> m_link;
    HotKeyQueue* m_hotKeys;
    Exchange m_exchange;
    std::unique_ptr<FrameCells> m_cells;
    std::unique_ptr<BreakWatch> m_breaks;
    int m_exchangeDepth = 0;
    bool m_closed = false; // closed with the system menu; shown again clears it
    QComboBox* m_enterPressedIn = nullptr; // the port or baud box whose last key was Enter
    bool m_statusHeld = false; // the status line keeps a notice until the next request
    std::uint8_t m_HpMask = 0;
    std::uint8_t m_HbMask = 0;

    QLineEdit* m_edTextRs = nullptr;
    QToolButton* m_sdExit = nullptr;
    QToolButton* m_sdOnOfRs = nullptr;
    QComboBox* m_cbNcomm = nullptr;
    QToolButton* m_sdOnOf5v = nullptr;
    QToolButton* m_sdOnOfMon = nullptr;
    QComboBox* m_cbV232 = nullptr;
    QToolButton* m_sdRun = nullptr;
    QToolButton* m_sdHalt = nullptr;
    QToolButton* m_sdStep = nullptr;
    Lamp* m_ShapeRx = nullptr;
    Lamp* m_ShapeTx = nullptr;
    QTimer m_TimerRx;
    QTimer m_TimerTx;
    QToolButton* m_sdRdRg1 = nullptr;
    QToolButton* m_sdRdRg2 = nullptr;
    QToolButton* m_sdRdEe = nullptr;
    DataGrid* m_sgDataRg1 = nullptr;
    DataGrid* m_sgDataRg2 = nullptr;
    DataGrid* m_sgDataEeRd = nullptr;
    HexField* m_meAdrRgRd1 = nullptr;
    HexField* m_meNbRg = nullptr;
    HexField* m_meAdrRgRd2 = nullptr;
    HexField* m_meNbRg2 = nullptr;
    HexField* m_meAdrEeRd = nullptr;
    HexField* m_meNbEe = nullptr;
    QToolButton* m_sdWrRg = nullptr;
    QToolButton* m_sdWrEe = nullptr;
    HexField* m_meAdrRgWr = nullptr;
    HexField* m_meDataRgWr = nullptr;
    HexField* m_meAdrEeWr = nullptr;
    HexField* m_meDataEeWr = nullptr;
    HexField* m_meAdrHp = nullptr;
    HexField* m_meAdrHb = nullptr;
    HexField* m_meAdrHv = nullptr;
    HexField* m_meDataHv = nullptr;
    std::array<QCheckBox*, 8> m_cbHp{};
    std::array<QCheckBox*, 8> m_cbHb{};
    std::array<Lamp*, 8> m_lbHp{};
    std::array<Lamp*, 8> m_lbHb{};
    QToolButton* m_sdSetBit = nullptr;
    QToolButton* m_sdHvDn = nullptr;
    QToolButton* m_sdHvEq = nullptr;
    QToolButton* m_sdHvUp = nullptr;
    QToolButton* m_sdHvNe = nullptr;
    Lamp* m_lbHvDn = nullptr;
    Lamp* m_lbHvEq = nullptr;
    Lamp* m_lbHvUp = nullptr;
    Lamp* m_lbHvNe = nullptr;
    QToolButton* m_SpeedButton1 = nullptr;
    QToolButton* m_SpeedButton2 = nullptr;
    QToolButton* m_SpeedButton3 = nullptr;
    QButtonGroup* m_runHaltGroup = nullptr;
    QButtonGroup* m_readGroup = nullptr;
};
