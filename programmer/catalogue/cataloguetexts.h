#pragma once

// The family texts built into the programmer, each describing the
// configuration fields of one or more chips of the chip table (see
// catalogueparser.h for the format). A chip names its text in its row.

#include <QString>
#include <QStringList>
#include <QStringView>

// The lines of the family text of that name ("mm876", "mm629", ...); an
// empty list for a name that is no text.
const QStringList& FamilyTextLines(const QString& name);

// Every text's name, in the order they are kept.
QStringList FamilyTextNames();
