#include "programmer/catalogue/cataloguetexts.h"

#include <vector>

// The family texts, line by line, exactly as the program keeps them: every
// space is part of the text, and two texts end with an empty line.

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

// Programmed as the pic16f628a (Microchip DS41196); its configuration word
// is the pic16f628a's (Microchip's PIC16F627A device header: CP bit 13,
// 0000h to 03FFh), on 1024 words of program memory and 128 EEPROM bytes.
const char* const k_mm627a[] = {
    "pic16f627a id=$1040",
    "FL=$400 EE=128 Pgm=2",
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

// As the pic16f627a, on 4096 words and 256 EEPROM bytes.
const char* const k_mm648a[] = {
    "pic16f648a id=$1100",
    "FL=$1000 EE=256 Pgm=2",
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

// Programmed as the pic16f876a/877a (Microchip DS39589); the pic16f876a's
// configuration word on 4096 words, where the write protection of 0000h to
// 00FFh leaves 94% writable (Microchip's PIC16F873A device header).
const char* const k_mm873a[] = {
    "pic16f873a id=$0e40",
    "pic16f874a id=$0e60",
    "FL=$1000 EE=128 Pgm=3",
    "Osc  LP,XT,HS,RC. 1,2,3.   Режим генератора",
    "Wdt  выкл,вкл.    4.       Сторожевой таймер",
    "PwrT вкл,выкл.    8.       Таймер включения питания",
    "BOR  запр,разр.   $40.     Сброс по снижению питания",
    "LVP  Hпрг,Lпрг.   $80.     Hv/Lv программирование",
    "CPD  вкл,выкл.    $100.    Защита данных",
    "Wrt  50%hi,75%hi,94%hi,разр100%. $200,$400,$600. Запись программы через EECON",
    "Deb  вкл,выкл.    $800.    Внутренняя отладка",
    "CP   вкл,выкл.    $2000.   Защита программы",
    "or=$1030  ;не исп бит =1",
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

struct NamedText {
    const char* name;
    QStringList lines;
};

// Every family text by its name.
const std::vector<NamedText>& Texts()
{
    static const std::vector<NamedText> texts{
        {"mm876", toLines(k_mm876)},   {"mm876a", toLines(k_mm876a)}, {"mm628", toLines(k_mm628)},
        {"mm628a", toLines(k_mm628a)}, {"mm629", toLines(k_mm629)},   {"mm84", toLines(k_mm84)},
        {"mm627a", toLines(k_mm627a)}, {"mm648a", toLines(k_mm648a)}, {"mm873a", toLines(k_mm873a)},
    };
    return texts;
}

} // namespace

const QStringList& FamilyTextLines(const QString& name)
{
    static const QStringList none;
    for (const NamedText& text : Texts()) {
        if (name == QString::fromLatin1(text.name))
            return text.lines;
    }
    return none;
}

QStringList FamilyTextNames()
{
    QStringList names;
    for (const NamedText& text : Texts())
        names << QString::fromLatin1(text.name);
    return names;
}
