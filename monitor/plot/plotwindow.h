#pragma once

// The plot window "График": the bytes of the RAM window the exchange
// streams, live, as curves over the seconds since the plot started.
//
// Eight rows, one per address of the window, each with a tick box (the
// address, in the curve's colour) and the way its value is read. The view
// shows the chosen span (2, 10, 60 s or all the history kept) up to the
// newest frame and follows it; paused, it stands still while frames go on
// into the history and into a recording, and the mouse zooms (wheel) and
// pans (drag) it. Halted periods are shaded; frames the host lost, or
// frames without the curve's bytes, break its line. The view exports as
// PNG or SVG, and "Запись" records every frame to a CSV file through the
// host's recorder, which goes on when this window is closed.
//
// The view is drawn at most 25 times a second, and a drawing that took
// long waits longer before the next, so that the plot takes at most about
// a tenth of the processor from the exchange it shares the thread with.

#include "monitor/exchange/exchange.h"
#include "monitor/plot/plothistory.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class FrameRecorder;
class QCheckBox;
class QComboBox;
class QIODevice;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QToolButton;

class PlotWindow : public QWidget {
    Q_OBJECT
public:
    // Starts a recording on a file that `chooseFile` asks the user for
    // (empty: none chosen), once the host has seen that it can record;
    // false when it did not start (the host has said why).
    using RecordingStarter = std::function<bool(const std::function<QString()>& chooseFile)>;
    using ErrorReporter = std::function<void(const QString& message)>;

    static constexpr int kRows = 8;

    PlotWindow(Exchange& exchange, FrameRecorder& recorder, RecordingStarter startRecording,
               QWidget* parent = nullptr);
    ~PlotWindow() override;

    // The file a save goes to, or empty when the user chose none.
    std::function<QString(const QString& presetName, const QString& filter)> chooseFileToSave;
    void SetErrorReporter(ErrorReporter report) { m_reportError = std::move(report); }

    const PlotHistory& History() const { return *m_history; }
    // The colour of a row's curve.
    static QColor CurveColour(int row);

    // The view drawn now, whatever the time since the last one (the
    // export, and tests that look at it, see what was last drawn).
    void RefreshNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildPlot();
    void ConnectControls();

    void Refresh();
    void ShowAddresses();
    void FollowNewest();
    void DrawView();
    void FitValues(double low, double high);
    CurveChoice RowCurve(int row) const;
    int WindowStart() const;

    void sbPauseClick();
    void sbExportPngClick();
    void sbExportSvgClick();
    void ExportView(const QString& presetName, const QString& filter, const std::function<void(QIODevice&)>& render);
    void sbRecordClick();
    void ShowRecording();
    bool SaveView(const QString& path, const QByteArray& contents);

    Exchange& m_exchange;
    FrameRecorder& m_recorder;
    RecordingStarter m_startRecording;
    ErrorReporter m_reportError;
    std::unique_ptr<PlotHistory> m_history;

    QTimer m_refresh;
    bool m_viewMoved = false; // the user zoomed or panned a paused view
    bool m_drawing = false;   // the plot's own range changes while drawing are not the user's
    std::uint64_t m_drawnFrames = 0; // frames the history had when the view was last drawn

    QComboBox* m_cbSpan = nullptr;
    QToolButton* m_sbPause = nullptr;
    QToolButton* m_sbExportPng = nullptr;
    QToolButton* m_sbExportSvg = nullptr;
    QToolButton* m_sbRecord = nullptr;
    QLabel* m_lbRecord = nullptr;
    std::array<QCheckBox*, kRows> m_cbCurve{};
    std::array<QComboBox*, kRows> m_cbFormat{};
    QCustomPlot* m_plot = nullptr;
    QCPGraph* m_halted = nullptr;
    std::array<QCPGraph*, kRows> m_curves{};
};
