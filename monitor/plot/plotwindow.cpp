#include "monitor/plot/plotwindow.h"

#include "common/hextext.h"
#include "monitor/plot/plottrace.h"
#include "monitor/recording/framerecorder.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {
using namespace std::chrono_literals;

// At most 25 drawings a second, and after each a rest of nine times what it
// took, so drawing takes at most a tenth of the time.
constexpr std::chrono::milliseconds kFastestRefresh{40};
constexpr int kRestPerDrawing = 9;
constexpr double kDefaultSpan = 10;
// Fewer points than this share of the columns: each frame is drawn as a dot
// too, so that a value alone between two breaks shows.
constexpr int kColumnsPerDottedPoint = 4;
const QColor kHaltedShade{255, 214, 153};
constexpr int kCurvePenWidth = 1;

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Eight colours far apart, each readable on white.
const std::array<QColor, PlotWindow::kRows> kPalette{
    QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
    QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf),
};

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}
} // namespace

PlotWindow::PlotWindow(Exchange& exchange, FrameRecorder& recorder, RecordingStarter startRecording,
                       QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_exchange(exchange)
    , m_recorder(recorder)
    , m_startRecording(std::move(startRecording))
    , m_reportError([this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); })
    , m_history(std::make_unique<PlotHistory>(MonitorLink::Clock::now()))
{
    setObjectName("PlotWindow");
    setWindowTitle(U("График"));
    chooseFileToSave = [this](const QString& presetName, const QString& filter) {
        return QFileDialog::getSaveFileName(this, windowTitle(), presetName, filter);
    };
    BuildControls();
    BuildPlot();
    ConnectControls();
    m_exchange.Observe(*m_history);
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &PlotWindow::Refresh);
    ShowRecording();
    resize(820, 480);
}

PlotWindow::~PlotWindow()
{
    m_exchange.StopObserving(*m_history);
}

QColor PlotWindow::CurveColour(int row)
{
    return kPalette[static_cast<std::size_t>(row) % kPalette.size()];
}

void PlotWindow::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto* spanLabel = new QLabel(U("Время:"), this);
    bar->addWidget(spanLabel);
    m_cbSpan = new QComboBox(this);
    m_cbSpan->setObjectName("cbSpan");
    m_cbSpan->setToolTip(U("Сколько секунд видно"));
    m_cbSpan->addItem(U("2 с"), 2.0);
    m_cbSpan->addItem(U("10 с"), 10.0);
    m_cbSpan->addItem(U("60 с"), 60.0);
    m_cbSpan->addItem(U("всё"), 0.0);
    m_cbSpan->setCurrentIndex(m_cbSpan->findData(kDefaultSpan));
    bar->addWidget(m_cbSpan);
    auto button = [this, bar](const char* name, const QString& caption, const QString& hint, bool checkable) {
        auto* made = new QToolButton(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setText(caption);
        made->setToolTip(hint);
        made->setCheckable(checkable);
        bar->addWidget(made);
        return made;
    };
    m_sbPause = button("sbPause", U("Пауза"), U("Вид стоит; колесо мыши меняет масштаб, мышь сдвигает"), true);
    m_sbExportPng = button("sbExportPng", U("PNG…"), U("Сохранить вид как PNG"), false);
    m_sbExportSvg = button("sbExportSvg", U("SVG…"), U("Сохранить вид как SVG"), false);
    bar->addStretch();
    m_sbRecord = button("sbRecord", U("Запись"), U("Записывать каждый кадр в файл CSV"), true);
    m_lbRecord = new QLabel(this);
    m_lbRecord->setObjectName("lbRecord");
    bar->addWidget(m_lbRecord);

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);
    auto* rows = new QGridLayout;
    body->addLayout(rows);
    for (int row = 0; row < kRows; ++row) {
        const auto i = static_cast<std::size_t>(row);
        m_cbCurve[i] = new QCheckBox(this);
        m_cbCurve[i]->setObjectName(QStringLiteral("cbCurve%1").arg(row));
        m_cbCurve[i]->setIcon(Swatch(CurveColour(row)));
        m_cbCurve[i]->setToolTip(U("Показать адрес"));
        m_cbFormat[i] = new QComboBox(this);
        m_cbFormat[i]->setObjectName(QStringLiteral("cbFormat%1").arg(row));
        m_cbFormat[i]->setToolTip(U("Как читать"));
        for (const ValueFormat format : kValueFormats) {
            // The last address has no neighbour in the window to pair with.
            if (row == kRows - 1 && AddressesRead(format) > 1)
                continue;
            m_cbFormat[i]->addItem(FormatCaption(format), static_cast<int>(format));
        }
        rows->addWidget(m_cbCurve[i], row, 0);
        rows->addWidget(m_cbFormat[i], row, 1);
    }
    rows->setRowStretch(kRows, 1);
    ShowAddresses();
}

void PlotWindow::BuildPlot()
{
    m_plot = new QCustomPlot(this);
    m_plot->setObjectName("plot");
    m_plot->setMinimumSize(320, 200);
    static_cast<QHBoxLayout*>(layout()->itemAt(1)->layout())->addWidget(m_plot, 1);
    m_plot->xAxis->setLabel(U("Время, с"));
    m_plot->yAxis->setLabel(U("Значение"));
    m_plot->xAxis->setRange(0, kDefaultSpan);
    m_plot->yAxis->setRange(0, 255);
    // The shading lives on the hidden second value axis, 0 to 1: filled
    // down to 0 it covers the whole height whatever the values' range.
    m_plot->yAxis2->setRange(0, 1);
    m_halted = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
    m_halted->setPen(Qt::NoPen);
    m_halted->setBrush(kHaltedShade);
    m_halted->setName(U("остановлен"));
    for (int row = 0; row < kRows; ++row) {
        QCPGraph* graph = m_plot->addGraph();
        graph->setPen(QPen(CurveColour(row), kCurvePenWidth));
        graph->setVisible(false);
        m_curves[static_cast<std::size_t>(row)] = graph;
    }
    m_plot->legend->setVisible(true);
    m_plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
}

void PlotWindow::ConnectControls()
{
    for (int row = 0; row < kRows; ++row) {
        const auto i = static_cast<std::size_t>(row);
        connect(m_cbCurve[i], &QCheckBox::toggled, this, [this] { RefreshNow(); });
        connect(m_cbFormat[i], &QComboBox::activated, this, [this] { RefreshNow(); });
    }
    connect(m_cbSpan, &QComboBox::activated, this, [this] { RefreshNow(); });
    connect(m_sbPause, &QToolButton::clicked, this, &PlotWindow::sbPauseClick);
    connect(m_sbExportPng, &QToolButton::clicked, this, &PlotWindow::sbExportPngClick);
    connect(m_sbExportSvg, &QToolButton::clicked, this, &PlotWindow::sbExportSvgClick);
    connect(m_sbRecord, &QToolButton::clicked, this, &PlotWindow::sbRecordClick);
    connect(&m_recorder, &FrameRecorder::started, this, &PlotWindow::ShowRecording);
    connect(&m_recorder, &FrameRecorder::stopped, this, &PlotWindow::ShowRecording);
    auto moved = [this] {
        if (!m_drawing && m_sbPause->isChecked())
            m_viewMoved = true;
    };
    connect(m_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, moved);
    connect(m_plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, moved);
}

void PlotWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RefreshNow();
    if (!m_refresh.isActive())
        m_refresh.start(kFastestRefresh);
}

// ---- Drawing ----------------------------------------------------------------

void PlotWindow::Refresh()
{
    if (!isVisible())
        return; // shown again, it starts drawing again
    QElapsedTimer took;
    took.start();
    // A live view moves only with new frames; a paused one when the user
    // moves it.
    const bool live = !m_sbPause->isChecked() && m_history->Received() != m_drawnFrames;
    if (live || m_viewMoved)
        RefreshNow();
    const auto spent = std::chrono::milliseconds(took.elapsed());
    m_refresh.start(std::max(kFastestRefresh, kRestPerDrawing * spent));
}

void PlotWindow::RefreshNow()
{
    m_drawing = true;
    ShowAddresses();
    if (!m_sbPause->isChecked())
        FollowNewest();
    DrawView();
    m_drawnFrames = m_history->Received();
    m_viewMoved = false;
    m_drawing = false;
}

// The first address of the RAM window the frames come from; until frames
// have shown where it starts, the window the exchange will show them in.
int PlotWindow::WindowStart() const
{
    if (const auto window = m_history->LatestRamWindow())
        return window->start;
    const ExchangeState& state = m_exchange.State();
    return state.WindowAddress ? *state.WindowAddress : state.ReadAddress;
}

void PlotWindow::ShowAddresses()
{
    const int start = WindowStart();
    for (int row = 0; row < kRows; ++row)
        m_cbCurve[static_cast<std::size_t>(row)]->setText(WordToHex(static_cast<std::uint32_t>(start + row), 3));
}

CurveChoice PlotWindow::RowCurve(int row) const
{
    const auto i = static_cast<std::size_t>(row);
    return CurveChoice{WindowStart() + row, static_cast<ValueFormat>(m_cbFormat[i]->currentData().toInt())};
}

void PlotWindow::FollowNewest()
{
    const double span = m_cbSpan->currentData().toDouble();
    const double newest = m_history->Empty() ? 0 : m_history->Newest().seconds;
    if (span > 0) {
        const double to = std::max(newest, span);
        m_plot->xAxis->setRange(to - span, to);
        return;
    }
    // All the history: from the plot's start while it still holds it.
    double from = 0;
    if (!m_history->Empty()) {
        const double oldest = m_history->At(0).seconds;
        from = m_history->Received() == m_history->Size() ? std::min(0.0, oldest) : oldest;
    }
    m_plot->xAxis->setRange(from, std::max(newest, from + 1));
}

void PlotWindow::DrawView()
{
    const QCPRange range = m_plot->xAxis->range();
    const int columns = std::max(1, m_plot->axisRect()->width());
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    m_plot->legend->clearItems();
    for (int row = 0; row < kRows; ++row) {
        QCPGraph* graph = m_curves[static_cast<std::size_t>(row)];
        if (!m_cbCurve[static_cast<std::size_t>(row)]->isChecked()) {
            graph->setVisible(false);
            graph->data()->clear();
            continue;
        }
        const CurveChoice curve = RowCurve(row);
        const std::vector<TracePoint> trace = TraceOf(*m_history, curve, range.lower, range.upper, columns);
        QVector<QCPGraphData> points;
        points.reserve(static_cast<qsizetype>(trace.size()));
        for (const TracePoint& point : trace) {
            points.append(QCPGraphData(point.seconds, point.value));
            if (!std::isnan(point.value) && point.seconds >= range.lower && point.seconds <= range.upper) {
                low = std::min(low, point.value);
                high = std::max(high, point.value);
            }
        }
        graph->data()->set(points, true);
        const bool dotted = static_cast<int>(trace.size()) * kColumnsPerDottedPoint < columns;
        graph->setScatterStyle(dotted ? QCPScatterStyle(QCPScatterStyle::ssDisc, 5) : QCPScatterStyle());
        graph->setName(CurveName(curve));
        graph->setVisible(true);
        graph->addToLegend();
    }
    const std::vector<TimeSpan> halted = HaltedPeriods(*m_history, range.lower, range.upper, columns);
    QVector<QCPGraphData> shade;
    shade.reserve(static_cast<qsizetype>(halted.size() * 3));
    for (const TimeSpan& period : halted) {
        shade.append(QCPGraphData(period.from, 1));
        shade.append(QCPGraphData(period.to, 1));
        shade.append(QCPGraphData(period.to, std::numeric_limits<double>::quiet_NaN()));
    }
    m_halted->data()->set(shade, true);
    if (!halted.empty())
        m_halted->addToLegend();
    m_plot->legend->setVisible(m_plot->legend->itemCount() > 0);
    if (!m_sbPause->isChecked())
        FitValues(low, high);
    m_plot->replot(QCustomPlot::rpQueuedRefresh);
}

// The value axis spans what the view shows, with a little room.
void PlotWindow::FitValues(double low, double high)
{
    if (!(low <= high)) {
        m_plot->yAxis->setRange(0, 255);
        return;
    }
    const double margin = std::max(1.0, (high - low) * 0.05);
    m_plot->yAxis->setRange(low - margin, high + margin);
}

// ---- Pause and export ---------------------------------------------------------

void PlotWindow::sbPauseClick()
{
    const bool paused = m_sbPause->isChecked();
    m_plot->setInteractions(paused ? QCP::Interactions(QCP::iRangeDrag | QCP::iRangeZoom) : QCP::Interactions());
    if (!paused)
        RefreshNow(); // back to the newest frame
}

void PlotWindow::sbExportPngClick()
{
    ExportView(QStringLiteral("plot.png"), U("PNG (*.png)"), [this](QIODevice& device) {
        m_plot->toPixmap().save(&device, "PNG");
    });
}

void PlotWindow::sbExportSvgClick()
{
    ExportView(QStringLiteral("plot.svg"), U("SVG (*.svg)"), [this](QIODevice& device) {
        QSvgGenerator svg;
        svg.setOutputDevice(&device);
        svg.setSize(m_plot->size());
        svg.setViewBox(QRect(QPoint(0, 0), m_plot->size()));
        svg.setTitle(windowTitle());
        QCPPainter painter;
        painter.begin(&svg);
        m_plot->toPainter(&painter, m_plot->width(), m_plot->height());
        painter.end();
    });
}

// The view as it is now, drawn by `render` into a file the user names.
void PlotWindow::ExportView(const QString& presetName, const QString& filter,
                            const std::function<void(QIODevice&)>& render)
{
    const QString path = chooseFileToSave(presetName, filter);
    if (path.isEmpty())
        return;
    RefreshNow();
    QByteArray contents;
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    render(buffer);
    SaveView(path, contents);
}

// Written whole or not at all: a full disk leaves an old file of the name
// as it was.
bool PlotWindow::SaveView(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit())
        return true;
    m_reportError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
}

// ---- Recording ----------------------------------------------------------------

void PlotWindow::sbRecordClick()
{
    if (!m_sbRecord->isChecked()) {
        m_recorder.Stop();
        ShowRecording();
        return;
    }
    const auto chooseFile = [this] { return chooseFileToSave(QStringLiteral("frames.csv"), U("CSV (*.csv)")); };
    if (!m_startRecording(chooseFile))
        ShowRecording();
}

void PlotWindow::ShowRecording()
{
    m_sbRecord->setChecked(m_recorder.Recording());
    const QString file = QFileInfo(m_recorder.Path()).fileName();
    if (m_recorder.Recording()) {
        m_lbRecord->setText(U("Запись в %1").arg(file));
        return;
    }
    if (file.isEmpty()) {
        m_lbRecord->clear();
        return;
    }
    const QString lines = U("кадров: %1, %2").arg(m_recorder.Lines()).arg(file);
    if (m_recorder.Failure() == RecordingFailure::None)
        m_lbRecord->setText(U("Записано ") + lines);
    else
        m_lbRecord->setText(RecordingStatusText(m_recorder.Failure()) + " (" + m_recorder.FailureReason() + "); " + lines);
}
