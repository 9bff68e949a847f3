#pragma once

// The catalogue text format.
//
// A family text is a list of lines, searched in this order ("contains" is a
// case-sensitive substring test on the whole line):
//   1. name line: the first line containing "pic"; the chip name is the part
//      before its first space. Further name lines and "id=" items are notes.
//   2. size line: the first line from the name line on containing "FL=". It
//      begins with "FL="; "FL=", "EE=" and "Pgm=" give the Flash words, the
//      EEPROM bytes and the programming-algorithm digit.
//   3. field lines: from the first line (from the second line of the text on)
//      containing "Osc", up to the or-mask line. Each is
//      "caption  name,name,...,name.  value,...,value.  hint"; the first
//      option's value is always 0 and is not written.
//   4. or-mask line: the first line after the first field line containing
//      "or="; it begins with "or=" and its value is followed by a space.
//   5. calibration line: the first line after the or-mask line containing
//      "OscCal="; its eighth character is "0" for no calibration word, else
//      "A=" gives the word's Flash address.
// Numbers written "$" + digits are hex (only four digits count), any other
// number is decimal.

#include "programmer/catalogue/chipdescription.h"

#include <QString>
#include <QStringList>

struct CatalogueParseResult {
    bool ok = false;
    QString chipName;   // the first chip name of the family
    QString error;      // what is wrong, when !ok
};

// Parses a family text into `description`. Fields at positions FieldCount and
// above, and option slots above a field's last option, keep what an earlier
// chip left there. A malformed text leaves `description` untouched and says
// what is wrong.
CatalogueParseResult ParseFamilyText(const QStringList& lines, ChipDescription& description);

// Parses one field line; exposed for tests. Returns an error text, or an
// empty string when the line was read into `field`.
QString ParseFieldLine(const QString& line, ConfigField& field);

// Checks the built-in family texts, and every row of the chip table against
// its text; returns one line per problem.
QStringList CheckBuiltInCatalogue();

// Checks the built-in texts once. A problem there is a programming error:
// fatal in a debug build, reported on the error log otherwise.
void VerifyBuiltInCatalogueOnce();
