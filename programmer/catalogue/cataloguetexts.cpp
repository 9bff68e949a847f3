#include "programmer/catalogue/cataloguetexts.h"

// The six family texts, line by line, exactly as the program keeps them:
// every space is part of the text, and two texts end with an empty line.

namespace {

const char* const k_mm876[] = {
    "pic16f876 id=$09e0 ;Тип, Номер",
    "pic16f877 id=$09a0",
    "FL=$2000 EE=256 Pgm=1 ;Размер памяти прогр и данных, Набор команд прг",
    "Osc  LP,XT,HS,RC. 1,2,3.   Режим генератора",
    "Wdt  выкл,вкл.    4.       Сторожевой таймер",
    "PwrT вкл,выкл.    8.       Таймер включения питания",
    "BOD  запр,разр.   $40.     Сброс по снижению питания",
    "LVP  Hпрг,Lпрг.   $80.     Hv/Lv программирование",
    "CPD  вкл,выкл.    $100.    Защита данных",
    "Wrt   запр,разр.   $200.    Запись программы через EECON",
    "Deb  вкл,выкл.    $800.    Внутренняя отладка",
    "CP   100%,50%hi,3%hi,выкл. $1010,$2020,$3030. Защита программы",
    "or=$400  ;не используемый бит =1",
    "OscCal=0",
};

const char* const k_mm876a[] = {
    "pic16f876a id=$0e00",
    "pic16f877a id=$0e20",
    "FL=$2000 EE=256 Pgm=3",
    "Osc  LP,XT,HS,RC. 1,2,3.   Режим генератора",
    "Wdt  выкл,вкл.    4.       Сторожевой таймер",
    "PwrT вкл,выкл.    8.       Таймер включения питания",
    "BOR  запр,разр.   $40.     Сброс по снижению питания",
    "LVP  Hпрг,Lпрг.   $80.     Hv/Lv программирование",
    "CPD  вкл,выкл.    $100.    Защита данных",
    "Wrt  50%hi,75%hi,97%hi,разр100%. $200,$400,$600. Запись программы через EECON",
    "Deb  вкл,выкл.    $800.    Внутренняя отладка",
    "CP   вкл,выкл.    $2000.   Защита программы",
    "or=$1030  ;не исп бит =1",
    "OscCal=0",
    "",
};

const char* const k_mm628[] = {
    "pic16f628 id=$07c0",
    "FL=$800 EE=128 Pgm=1",
    "Osc  LP,XT,HS,EC,IRC,IRC+,ER,ER+. 1,2,3,$10,$11,$12,$13. Режим генератора",
    "Wdt  выкл,вкл.    4.       Сторожевой таймер",
    "PwrT вкл,выкл.    8.       Таймер включения питания",
    "Mclr I/O,Mclr.    $20.     Режим работы RA5",
    "BOD  запр,разр.   $40.     Сброс по снижению питания",
    "LVP   Hпрг,Lпрг.   $80.     Hv/Lv программирование",
    "CPD  вкл,выкл.    $100.    Защита данных",
    "CP   100%,75%hi,50%hi,выкл.  $1400,$2800,$3c00.  Защита программы",
    "or=$200  ;не исп бит =1",
    "OscCal=0",
    "",
};

const char* const k_mm628a[] = {
    "pic16f628a id=$1060",
    "FL=$800 EE=128 Pgm=2",
    "Osc  LP,XT,HS,EC,IRC,IRC+,ER,ER+. 1,2,3,$10,$11,$12,$13. Режим генератора",
    "Wdt  выкл,вкл.    4.       Сторожевой таймер",
    "PwrT вкл,выкл.    8.       Таймер включения питания",
    "Mclr   I/O,Mclr.    $20.     Режим работы RA5",
    "BOD  запр,разр.   $40.     Сброс по снижению питания",
    "LVP   Hпрг,Lпрг.   $80.     Hv/Lv программирование",
    "CPD  вкл,выкл.    $100.    Защита данных",
    "CP   вкл,выкл.    $2000.   Защита программы",
    "or=$1e00  ;не исп бит =1",
    "OscCal=0",
};

const char* const k_mm629[] = {
    "pic12f629 id=$0f80",
    "pic12f675 id=$0fc0",
    "pic12f630 id=$10c0",
    "pic12f676 id=$10e0",
    "FL=$400 EE=128 Pgm=2",
    "Osc  LP,XT,HS,EC,IRC,IRC+,ER,ER+. 1,2,3,4,5,6,7. Режим генератора",
    "Wdt  выкл,вкл.    8.       Сторожевой таймер",
    "PwrT вкл,выкл.    $10.     Таймер включения питания",
    "Mclr I/O,Mclr.    $20.     Режим работы RA3",
    "BOD  запр,разр.   $40.     Сброс по снижению питания",
    "CP   вкл,выкл.    $80.     Защита программы",
    "CD   вкл,выкл.    $100.    Защита данных",
    "BG   00,01,10,11. $1000,$2000,$3000.   Калибровка сброса",
    "or=0  ;не исп бит =1",
    "OscCal=1, A=$3ff",
};

const char* const k_mm84[] = {
    "pic16f84a id=$0560 ;Тип, Номер",
    "pic16f84 id=????",
    "FL=$400 EE=64 Pgm=1",
    "Osc  LP,XT,HS,RC. 1,2,3. Режим генератора",
    "Wdt  выкл,вкл.    4.       Сторожевой таймер",
    "PwrT вкл,выкл.    8.       Таймер включения питания",
    "CPfe   вкл,выкл.    $3ff0.   Защита программы и данных",
    "or=$0  ;не исп бит =1",
    "OscCal=0",
};

template <std::size_t N>
QStringList toLines(const char* const (&lines)[N])
{
    QStringList result;
    result.reserve(int(N));
    for (const char* line : lines)
        result << QString::fromUtf8(line);
    return result;
}

} // namespace

const QStringList& FamilyTextLines(FamilyText family)
{
    static const QStringList mm876 = toLines(k_mm876);
    static const QStringList mm876a = toLines(k_mm876a);
    static const QStringList mm628 = toLines(k_mm628);
    static const QStringList mm628a = toLines(k_mm628a);
    static const QStringList mm629 = toLines(k_mm629);
    static const QStringList mm84 = toLines(k_mm84);
    switch (family) {
    case FamilyText::mm876: return mm876;
    case FamilyText::mm876a: return mm876a;
    case FamilyText::mm628: return mm628;
    case FamilyText::mm628a: return mm628a;
    case FamilyText::mm629: return mm629;
    case FamilyText::mm84: return mm84;
    }
    return mm629;
}

QString FamilyTextName(FamilyText family)
{
    switch (family) {
    case FamilyText::mm876: return QStringLiteral("mm876");
    case FamilyText::mm876a: return QStringLiteral("mm876a");
    case FamilyText::mm628: return QStringLiteral("mm628");
    case FamilyText::mm628a: return QStringLiteral("mm628a");
    case FamilyText::mm629: return QStringLiteral("mm629");
    case FamilyText::mm84: return QStringLiteral("mm84");
    }
    return {};
}

const QStringList& ChipTypeNames()
{
    static const QStringList names = {
        QStringLiteral("pic16f876"), QStringLiteral("pic16f876a"), QStringLiteral("pic16f628"),
        QStringLiteral("pic16f628a"), QStringLiteral("pic12f629"), QStringLiteral("pic12f675"),
        QStringLiteral("pic16f630"), QStringLiteral("pic16f676"), QStringLiteral("pic16f84a"),
        QStringLiteral("pic16f84"),
    };
    return names;
}

std::optional<FamilyText> FamilyForPosition(int position)
{
    static constexpr FamilyText kFamilies[kChipTypeCount] = {
        FamilyText::mm876, FamilyText::mm876a, FamilyText::mm628, FamilyText::mm628a,
        FamilyText::mm629, FamilyText::mm629, FamilyText::mm629, FamilyText::mm629,
        FamilyText::mm84, FamilyText::mm84,
    };
    if (position < 0 || position >= kChipTypeCount)
        return std::nullopt;
    return kFamilies[position];
}

const std::array<FamilyText, 6>& AllFamilyTexts()
{
    static constexpr std::array<FamilyText, 6> all = {
        FamilyText::mm876, FamilyText::mm876a, FamilyText::mm628,
        FamilyText::mm628a, FamilyText::mm629, FamilyText::mm84,
    };
    return all;
}
