#include "programmer/chipops/chipoutcome.h"

#include "common/hextext.h"

namespace {
QString Hex4(int value)
{
    return WordToHex(std::uint32_t(value), 4);
}

QString VerifyMessage(const QString& address, const QString& written, const QString& readBack)
{
    return QString::fromUtf8("Ош. a") + address + QStringLiteral(" w") + written + QStringLiteral(" r") + readBack;
}

QString VerifyFailureText(const ChipOutcome& outcome)
{
    using Location = ChipOutcome::Location;
    switch (outcome.location) {
    case Location::FlashWord:
    case Location::IdWord:
    case Location::RestoredConfigWord:
        return VerifyMessage(Hex4(outcome.address), Hex4(outcome.written), Hex4(outcome.readBack));
    case Location::EepromByte:
        return VerifyMessage(ByteToHex(std::uint8_t(outcome.address)), ByteToHex(std::uint8_t(outcome.written)),
                             ByteToHex(std::uint8_t(outcome.readBack)));
    case Location::ConfigWord:
        // The cell's text as the image holds it, lower case and all.
        return VerifyMessage(QStringLiteral("2007"), outcome.writtenCell, Hex4(outcome.readBack));
    case Location::RestoredCalibrationWord:
        return VerifyMessage(QStringLiteral("03ff"), Hex4(outcome.written), Hex4(outcome.readBack));
    }
    return {};
}

QString CompletedText(ChipOperation operation)
{
    switch (operation) {
    case ChipOperation::Identify:
        return QString::fromUtf8("Тип PIC считан");
    case ChipOperation::Read:
        return QString::fromUtf8("PIC считан");
    case ChipOperation::Erase:
        return QString::fromUtf8("PIC чистый");
    case ChipOperation::Program:
        return QString::fromUtf8("Программа - в PIC`e");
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

std::optional<QString> OutcomeStatusText(const ChipOutcome& outcome)
{
    using Kind = ChipOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Completed:
        return CompletedText(outcome.operation);
    case Kind::NotStarted:
    case Kind::Abandoned:
    case Kind::ChipNotRecognised:
        return std::nullopt;
    case Kind::PortNotOpened:
        return outcome.portName + QStringLiteral(" занят");
    case Kind::NoLink:
        return QStringLiteral("Нет связи");
    case Kind::Interrupted:
        return InterruptedText(outcome.stage);
    case Kind::Cancelled:
        return QString();
    case Kind::VerifyFailed:
        return VerifyFailureText(outcome);
    case Kind::NotBlank:
        return QString::fromUtf8("PIC не стирается");
    }
    return std::nullopt;
}
