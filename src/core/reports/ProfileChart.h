#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace velmar {

// The profile chart: five T scores as a broken line over five coloured bands, drawn in twips by
// one painter on any device: the chart screens, the report, the Word document's picture, files.
enum class ChartKind {
    Single, // one subject: T scores and raw scores under the columns
    Couple, // two subjects, black and green dashed, each with its markers: both T-score rows (every
            // element 495 twips right, 45 down)
};

enum class ChartLook {
    Screen, // coloured bands on the window's background
    Print,  // white bands on white
};

struct ProfileChart {
    ChartKind kind = ChartKind::Single;
    // T scores N, E, O, A, C: the black line and the upper value row; kWithheldScore has no
    // point and breaks the line.
    QStringList profile;
    QStringList secondProfile; // couple: the second subject's T scores, the green line
    QStringList lowerRow;      // single: the raw scores; couple: the second subject's T scores
    QString normNote = {};     // which norms gave the T scores (above the chart, at the left, wrapped)
    // The validity warnings, one line each, when a protocol raised one (above the chart, red,
    // wrapped: the chart moves down to make room for all of it).
    QStringList warnings = {};
    // Whose chart: code and name, at the left of the value rows (couple: first, then second).
    QStringList subjects = {};
};

struct ChartStyle {
    ChartLook look = ChartLook::Screen;
    bool title = true;  // the title line above the chart
    bool values = true; // the value rows' texts (a screen shows them in widgets of its own)
};

namespace Chart {

// The chart as a screen reader speaks it: each factor with its scores (single: raw and T; couple:
// both subjects' T), then every validity warning.
QString spokenValues(const ProfileChart &chart);

inline constexpr int kSingleBase = 5820;
inline constexpr int kCoupleBase = 5870;

// The whole window's area in twips: single 8895 × 7935, couple 9975 × 7770, taller by the
// warning's drop.
QSize windowSize(ChartKind kind);
QSize windowSize(const ProfileChart &chart);
// In pixels at 15 twips a pixel.
QSize pixelSize(ChartKind kind);
QSize pixelSize(const ProfileChart &chart);
// How far everything under the top strip moves down so that the wrapped warnings and norm note
// fit; 0 when they fit in the strip. A whole number of pixels.
int warningDrop(const ProfileChart &chart);

// The vertices' x in twips, N … C.
QList<int> vertexX(ChartKind kind);
// The value rows' places (left, top) in twips and their widths: upper and lower row, N … C.
QList<QPoint> valuePlaces(ChartKind kind, bool lowerRow);
inline constexpr QSize kValueSize{270, 255};

// The vertical place of a T score, y = base − 90 × (T − 25): T is the text's leading number (0 for
// an empty text or one that is no number); T − 25 below 1 lies on the bottom line (the base); T
// above 80 is held at 80, so the line never leaves the frame.
int ScoreToY(const QString &tScore, int base = kSingleBase);

// The second subject's texts: its green, darkened as far as it takes to read on the chart.
QColor secondSubjectText(ChartLook look);

// Paints the chart; the painter's units are twips from the window's top-left corner. The value
// places above are before the warning's drop.
void paint(QPainter &painter, const ProfileChart &chart, const ChartStyle &style);

} // namespace Chart

// The chart as a file by its suffix: .png (the window's pixels), .pdf or .svg (vectors), at the
// window's size in pixels. Written whole or not at all.
bool writeChartFile(const ProfileChart &chart, const ChartStyle &style, const QString &path, QString *error);

} // namespace velmar
