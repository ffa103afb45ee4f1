#pragma once

#include <functional>

class QPainter;

namespace velmar {

// Qt's picture engine (a QPicture, and so the print preview, whose pages are pictures) keeps
// each run of a text as its string and lays it out again when the picture is played: one bidi
// run at a time, left to right, out of its line. Persian comes back with its colons, brackets
// and spaces on the wrong side. On such a painter, paintKeepingTextShaped paints through a
// stand-in device that hands the picture each text as the outlines of its glyphs, shaped and
// placed as on a printer or in a PDF; on any other painter it paints directly.
void paintKeepingTextShaped(QPainter &painter, const std::function<void(QPainter &)> &paint);

} // namespace velmar
