#include "programmer/chipops/chipoutcome.h"

#include "common/hextext.h"

namespace {
QString CompletedText(const ChipOutcome& outcome)
{
    switch (outcome.operation) {
    case ChipOperation::Identify:
        return QString::fromUtf8("Тип PIC считан");
    case ChipOperation::Read:
        return QString::fromUtf8("PIC считан");
    case ChipOperation::Erase:
        return QString::fromUtf8("PIC чистый");
    case ChipOperation::Program:
        return QString::fromUtf8("Программа - в PIC`e");
    case ChipOperation::Verify:
        return QString::fromUtf8("Проверено: PIC совпадает с файлом");
    }
    return {};
}

std::optional<QString> InterruptedText(ChipOutcome::Stage stage)
{
    switch (stage) {
    case ChipOutcome::Stage::ReadingFlash:
        return QString::fromUtf8("Чтение Flash прервано");
    case ChipOutcome::Stage::ReadingEeprom:
        return QString::fromUtf8("Чтение EEprom прервано");
    case ChipOutcome::Stage::WritingFlash:
        return QString::fromUtf8("Запись Flash прервана");
    case ChipOutcome::Stage::WritingEeprom:
        return QString::fromUtf8("Запись EEprom прервана");
    case ChipOutcome::Stage::BeforeChange:
        return std::nullopt;  // the window's Esc never stops there
    }
    return std::nullopt;
}
} // namespace

QString ChipDifference::addressText() const
{
    switch (location) {
    case Location::EepromByte:
        return ByteToHex(std::uint8_t(address));
    case Location::ConfigWord:
        return QStringLiteral("2007");
    case Location::RestoredCalibrationWord:
        return QStringLiteral("03ff");
    case Location::FlashWord:
    case Location::IdWord:
    case Location::RestoredConfigWord:
        break;
    }
    return WordToHex(address);
}

QString ChipDifference::wantedText() const
{
    if (location == Location::EepromByte)
        return ByteToHex(std::uint8_t(wanted));
    // The cell's text as the image holds it, lower case and all.
    if (location == Location::ConfigWord)
        return wantedCell;
    return WordToHex(wanted);
}

QString ChipDifference::readText() const
{
    return location == Location::EepromByte ? ByteToHex(std::uint8_t(read)) : WordToHex(read);
}

QString KeptCalibration::bandGapText() const
{
    return QString::number(bandGap & 3, 2).rightJustified(2, QLatin1Char('0'));
}

QString DifferenceText(const ChipDifference& difference)
{
    return QString::fromUtf8("Ош. a") + difference.addressText() + QStringLiteral(" w") + difference.wantedText()
        + QStringLiteral(" r") + difference.readText();
}

std::optional<QString> OutcomeStatusText(const ChipOutcome& outcome)
{
    using Kind = ChipOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Completed:
        return CompletedText(outcome);
    case Kind::NotStarted:
    case Kind::Abandoned:
    case Kind::ChipNotRecognised:
        return std::nullopt;
    case Kind::PortNotOpened:
        return outcome.portName + QStringLiteral(" занят");
    case Kind::NoLink:
        // A link lost once the chip was changed leaves it half done.
        return outcome.leftIncomplete() ? QString::fromUtf8("Нет связи, PIC не дописан") : QStringLiteral("Нет связи");
    case Kind::Interrupted:
        return InterruptedText(outcome.stage);
    case Kind::Cancelled:
        return QString();
    case Kind::VerifyFailed:
        return DifferenceText(outcome.mismatch);
    case Kind::NotBlank:
        return QString::fromUtf8("PIC не стирается");
    case Kind::Differs:
        return QString::fromUtf8("Расхождений: %1").arg(outcome.differences.size());
    }
    return std::nullopt;
}

std::optional<QString> OutcomeCalibrationNote(const ChipOutcome& outcome)
{
    if (!outcome.calibration || outcome.completed() || outcome.change == ChipChange::Untouched)
        return std::nullopt;
    const KeptCalibration& kept = *outcome.calibration;
    const QString values = QStringLiteral("OscCal %1, BG %2").arg(WordToHex(kept.word), kept.bandGapText());
    return values + (kept.onChip ? QString::fromUtf8(" в PIC`e") : QString::fromUtf8(" не в PIC`e"));
}
