#pragma once

// tulvar's window as the plot's benchmarks set it up, by its controls: the
// port open at a baud rate with the supply on, and the plot open with all
// eight rows ticked.

#include "monitor/plot/plotwindow.h"
#include "monitor/window/monitorwindow.h"

#include <QCheckBox>
#include <QComboBox>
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
