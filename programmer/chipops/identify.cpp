#include "common/hextext.h"
#include "programmer/chipops/chipgroups.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/chipops/operationsteps.h"

namespace {
constexpr int kConfigAreaWords = 8;
constexpr int kDeviceIdCell = 6;
constexpr int kDeviceNumberMask = 0x3FE0;  // the revision in bits 0..4 dropped

int DeviceNumberInImage(OperationHost& host)
{
    return HexToWord(host.image().ConfigCell(kDeviceIdCell)) & kDeviceNumberMask;
}
} // namespace

void IdentifyChip(OperationHost& host, ProgrammingLink& link)
{
    ChipBusyClaim claim(link);
    if (!claim)
        return;
    host.setStatus(QString());
    if (!link.OpenProgrammer())
        return;

    OperationSteps steps(host, link);
    host.image().SetOrigin(ImagePart::Config, OriginColour::Blue);
    host.setIdOrigin(OriginColour::Blue);
    steps.loadConfiguration();
    for (int n = 0; n < kConfigAreaWords; ++n) {
        const std::optional<quint16> word = steps.readProgramWord();
        if (!word)
            return;  // the words read so far stay in the image
        host.image().SetConfigCell(n, WordToHex(*word, 4));
        steps.increment();
    }
    if (steps.connectionLost())
        return;
    link.CloseProgrammer();

    const std::optional<int> position = PositionForDeviceNumber(DeviceNumberInImage(host));
    if (!position) {
        // Empty socket, pic16f84 or a chip not in the table: the current chip stays.
        host.setChipBoxText(QStringLiteral("pic XXX"));
        return;
    }
    host.selectChip(*position);
    host.setStatus(QString::fromUtf8("Тип PIC считан"));
    if (const std::optional<QString> text = ChipBoxTextForDeviceNumber(DeviceNumberInImage(host)))
        host.setChipBoxText(*text);
}
