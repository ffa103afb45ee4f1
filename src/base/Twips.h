#pragma once

#include <QRect>

namespace velmar::Twips {

// Screen geometry is laid down in twips; 15 twips make one pixel at 96 dpi.
inline constexpr int kPerPixel = 15;

constexpr int toPixels(int twips) { return (twips + kPerPixel / 2) / kPerPixel; }
constexpr QPoint point(int left, int top) { return {toPixels(left), toPixels(top)}; }
constexpr QSize size(int width, int height) { return {toPixels(width), toPixels(height)}; }
constexpr QRect rect(int left, int top, int width, int height)
{
    return {point(left, top), size(width, height)};
}

} // namespace velmar::Twips
