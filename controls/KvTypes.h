#pragma once
// The two enumerations every labelled control shares.
#include <cstdint>

// Where a label or linked control sits relative to its master: the first word is the side,
// the second the alignment along that side.
enum TKvPosition : std::uint8_t {
    poLeftTop,
    poLeftCenter,
    poLeftBottom,
    poRightTop,
    poRightCenter,
    poRightBottom,
    poTopLeft,
    poTopCenter,
    poTopRight,
    poBottomLeft,
    poBottomCenter,
    poBottomRight
};

// Value type of a TKvEdit.
enum TKvDataType : std::uint8_t {
    dtCurrency,
    dtDate,
    dtDateTime,
    dtFloat,
    dtInteger,
    dtString,
    dtTime,
    dtShortTime,
    dtTimeZone
};

// Horizontal alignment of a typed edit's display text.
enum TKvAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
