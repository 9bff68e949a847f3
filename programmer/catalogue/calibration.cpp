#include "programmer/catalogue/calibration.h"

#include "common/hextext.h"


QString CalibrationByteText(const QString& cell)
{
    return PadHexText(cell, 4).mid(2, 2);
}

QString CalibrationCellWithByte(const QString& cell, const QString& byteText)
{
    return PadHexText(cell, 4).left(2) + ByteToHex(HexToByte(byteText));
}

QString RetlwCell(const QString& byteText)
{
    return QStringLiteral("34") + ByteToHex(HexToByte(byteText));
}

bool IsRetlwWord(int word)
{
    return word >= 0 && (word >> 8) == 0x34;
}
