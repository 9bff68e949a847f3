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

// Rg1 with 8 bytes (its address field shows 020), clicked once the
// exchange that starts next runs its loop: a request made while it starts
// is dropped with those left from an earlier exchange.
inline void ReadEightBytesWhenTheExchangeRuns(MonitorWindow& window)
{
    window.findChild<QLineEdit*>("meNbRg")->setText("8");
    auto* look = new QTimer(&window);
    QObject::connect(look, &QTimer::timeout, &window, [&window, look] {
        if (!window.ExchangeRunning())
            return;
        look->stop();
        look->deleteLater();
        window.findChild<QToolButton*>("sdRdRg1")->click();
    });
    look->start(0);
}

// Whether the plot knows the addresses of the frames it has: otherwise it
// drew nothing, and its figures say nothing of drawing.
inline bool PlotKnowsTheWindow(MonitorWindow& window)
{
    const auto* plot = window.findChild<PlotWindow*>();
    return plot && plot->History().LatestRamWindow().has_value();
}
