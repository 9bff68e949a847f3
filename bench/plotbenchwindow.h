#pragma once

// tulvar's window as the plot's benchmarks set it up, by its controls: the
// port open at a baud rate with the supply on, the plot open with all eight
// rows ticked, and 8 bytes from 020 read into window 1 once the exchange
// runs, so that the frames carry a window the plot knows the addresses of.

#include "monitor/plot/plotwindow.h"
#include "monitor/window/monitorwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

inline void OpenPortAndPower(MonitorWindow& window, int baud)
{
    window.show();
    window.findChild<QComboBox*>("cbV232")->setCurrentText(QString::number(baud));
    window.findChild<QToolButton*>("sdOnOfRs")->click();
    window.findChild<QToolButton*>("sdOnOf5v")->click();
}

// Opens the plot and ticks its eight rows.
inline PlotWindow* OpenPlotOfEightBytes(MonitorWindow& window)
{
    window.findChild<QToolButton*>("sdPlot")->click();
    auto* plot = window.findChild<PlotWindow*>();
    for (int row = 0; row < PlotWindow::kRows; ++row)
        plot->findChild<QCheckBox*>(QStringLiteral("cbCurve%1").arg(row))->click();
    return plot;
}

// Rg1 with 8 bytes (its address field shows 020), clicked at the first
// moment the exchange that starts next lets the window handle events.
inline void ReadEightBytesWhenTheExchangeRuns(MonitorWindow& window)
{
    window.findChild<QLineEdit*>("meNbRg")->setText("8");
    QTimer::singleShot(0, &window, [&window] { window.findChild<QToolButton*>("sdRdRg1")->click(); });
}
