#pragma once
// The report's result: its fields in their order, with the presentation the grid, the copies
// and the files take from them.
#include <cstddef>
#include <span>

class TKvClientDataSet;

enum class TResultKind { Text, Date, Money, Rate };

struct TResultField {
    const char *Name;
    TResultKind Kind;
    int Size;          // characters of a text field
    const char *Label; // nullptr: the field's name
    int Width;         // 0: the type's default
    bool Visible;
};

// The fields, the IBS and CBS ones last and only when the run includes them.
std::span<const TResultField> ResultFields(bool incluirIbsCbs);

// Closes `cds`, defines the 34 result fields (45 with the IBS and CBS ones, shown after the
// others) and creates it empty; the fields carry their captions, display widths, formats and
// visibility.
void CreateResultDataSet(TKvClientDataSet &cds, bool incluirIbsCbs = false);
