#pragma once

// Typing into a fixed-width masked field, where every place holds one
// character and a typed character overwrites the place at the cursor.
//
// A click on the right half of the last character, or beyond it, puts the
// cursor after the last place, and there the field takes no typed character
// at all: a one-place field then ignores a digit typed wherever it was
// clicked but at its very left edge. A user expects the digit on the last
// place, as on any other place, and a second digit typed into a one-place
// field to replace the first.

class QLineEdit;

// For a character about to be typed into `field`: when the cursor stands
// after the last place and nothing is selected, it moves onto the last place.
void PutTypingOnAPlace(QLineEdit& field);
