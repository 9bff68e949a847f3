// The memory image's bulk operations as the window runs them: models and
// table views attached to all three parts, the views shown (offscreen) and
// the pending repaints processed after each operation.
//
// Load: a file filling all 8192 Flash words, the configuration area and the
// 256 EEPROM bytes. Save: the same image written and saved through a
// temporary file. Clear: the three clear operations.
// Reported as the median of repeated runs.

#include "programmer/image/hexreader.h"
#include "programmer/image/hexwriter.h"
#include "programmer/editor/imagetablemodel.h"

#include "common/hextext.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

const HexRangeTexts kFullRanges{QStringLiteral("0000"), QStringLiteral("1FFF"), QStringLiteral("00"),
                                QStringLiteral("FF")};

// The image with a grid of its own for each part, as in the window.
struct AttachedImage {
    MemoryImage image;
    std::vector<std::unique_ptr<ImageTableModel>> models;
    std::vector<std::unique_ptr<QTableView>> views;

    AttachedImage()
    {
        for (ImagePart part : {ImagePart::Flash, ImagePart::Eeprom, ImagePart::Config}) {
            models.push_back(std::make_unique<ImageTableModel>(&image, part));
            views.push_back(std::make_unique<QTableView>());
            views.back()->setModel(models.back().get());
            views.back()->resize(377, 140);
            views.back()->show();
        }
        QCoreApplication::processEvents();
    }

    void FillDistinct()
    {
        for (int w = 0; w < MemoryImage::kFlashWords; ++w)
            image.SetFlashCell(w, WordToHex(std::uint32_t(w) & 0x3FFF, 4));
        for (int b = 0; b < MemoryImage::kEepromBytes; ++b)
            image.SetEepromCell(b, WordToHex(std::uint32_t(b), 2));
        for (int n = 0; n < MemoryImage::kConfigWords; ++n)
            image.SetConfigCell(n, QStringLiteral("300") + QString::number(n));
        QCoreApplication::processEvents();
    }
};

QByteArray FullFileText()
{
    AttachedImage source;
    source.FillDistinct();
    QByteArray text;
    for (const QString& line : WriteHexLines(source.image, kFullRanges))
        text += line.toLatin1() + "\r\n";
    return text;
}

void LoadFullFile(benchmark::State& state)
{
    const QByteArray text = FullFileText();
    AttachedImage target;
    for (auto _ : state) {
        const HexLoadResult result = ReadHexText(target.image, text);
        benchmark::DoNotOptimize(RangeTextsAfterLoad(result));
        QCoreApplication::processEvents();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
}

void SaveFullFile(benchmark::State& state)
{
    AttachedImage source;
    source.FillDistinct();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.hex"));
    for (auto _ : state) {
        const FileSaveResult result = SaveHexLines(path, WriteHexLines(source.image, kFullRanges));
        if (!result.saved())
            state.SkipWithError(result.reason.toStdString().c_str());
    }
}

void ClearAllParts(benchmark::State& state)
{
    AttachedImage target;
    target.FillDistinct();
    for (auto _ : state) {
        target.image.ClearFlashImage();
        target.image.ClearEepromImage();
        target.image.ClearConfigImage();
        QCoreApplication::processEvents();
    }
}

constexpr int kRepetitions = 15;

BENCHMARK(LoadFullFile)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(SaveFullFile)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(ClearAllParts)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
