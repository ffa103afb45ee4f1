#include "core/reports/ProfileChart.h"

#include "base/LeadingNumber.h"
#include "core/reports/PdfText.h"
#include "core/scoring/Factors.h"
#include "core/scoring/Validity.h"
#include "core/settings/Contrast.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <optional>

namespace velmar {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kTwipsPerPoint = 20;
constexpr int kPixel = kTwipsPerPixel; // a screen pixel's width, for pens

const QColor kSingleBackground(134, 191, 135);
const QColor kCoupleBackground(248, 244, 101);
const QColor kGreen(0, 192, 0);

// Everything below is placed for the single chart; the couple chart moves it 495 right, 45 down.
constexpr QPoint kCoupleShift{495, 45};

struct Band {
    QRect place;
    QColor colour;
};

// Drawn in this order: the low band over the very-low band where they overlap.
const QList<Band> &bands()
{
    static const QList<Band> list = {
        {{1620, 4680, 5580, 1155}, QColor(252, 199, 245)}, // very low
        {{1590, 4005, 5580, 885}, QColor(247, 168, 233)},  // low
        {{1590, 3105, 5580, 870}, QColor(234, 142, 163)},  // average
        {{1590, 2220, 5580, 885}, QColor(202, 111, 182)},  // high
        {{1620, 855, 5580, 1365}, QColor(220, 65, 147)},   // very high
    };
    return list;
}

struct Text {
    QString text;
    QPoint at; // top-left, twips
    int width;
};

const QList<Text> &axisLabels()
{
    static const QList<Text> list = {
        {QStringLiteral(">=80"), {975, 765}, 600},   {QStringLiteral("70"), {1140, 1680}, 400},
        {QStringLiteral("60"), {1125, 2565}, 400},   {QStringLiteral("50"), {1095, 3450}, 400},
        {QStringLiteral("40"), {1095, 4335}, 400},   {QStringLiteral("30"), {1095, 5265}, 400},
        {QStringLiteral("25=>"), {900, 5745}, 600},  {QStringLiteral(">=80"), {7380, 765}, 600},
        {QStringLiteral("70"), {7350, 1680}, 400},   {QStringLiteral("60"), {7335, 2565}, 400},
        {QStringLiteral("50"), {7350, 3450}, 400},   {QStringLiteral("40"), {7395, 4380}, 400},
        {QStringLiteral("30"), {7350, 5265}, 400},   {QStringLiteral("<=25"), {7380, 5760}, 600},
    };
    return list;
}

const QList<Text> &bandNames()
{
    static const QList<Text> list = {
        {QStringLiteral("بسيار بالا"), {7695, 1215}, 1000}, {QStringLiteral("بسيار بالا"), {540, 1170}, 1000},
        {QStringLiteral("بالا"), {7785, 2565}, 800},        {QStringLiteral("بالا"), {630, 2520}, 800},
        {QStringLiteral("متوسط"), {7695, 3420}, 1000},      {QStringLiteral("متوسط"), {450, 3420}, 1000},
        {QStringLiteral("پايين"), {7785, 4275}, 800},       {QStringLiteral("پايين"), {540, 4275}, 1000},
        {QStringLiteral("بسيار پايين"), {7695, 5130}, 1000}, {QStringLiteral("بسيار پايين"), {540, 5085}, 1000},
    };
    return list;
}

const QList<Text> &factorLetters()
{
    static const QList<Text> list = {{QStringLiteral("N"), {1980, 5985}, 255}, {QStringLiteral("E"), {3060, 5985}, 255},
                                     {QStringLiteral("O"), {4140, 5985}, 255}, {QStringLiteral("A"), {5220, 5985}, 255},
                                     {QStringLiteral("C"), {6525, 5985}, 255}};
    return list;
}

constexpr int kMajorTicks[] = {855, 1755, 2655, 3555, 4455, 5355, 5850};
constexpr int kBoundaries[] = {2205, 3105, 4005, 4905};
constexpr int kColumns[] = {2130, 3045, 4185, 5415, 6735};
constexpr int kValueLeft[] = {1980, 3015, 4095, 5265, 6570};
constexpr int kVertexX[] = {2115, 3060, 4185, 5400, 6705};

QFont font(const char *family, qreal points, bool bold = true)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(qRound(points * kTwipsPerPoint)); // one unit is one twip
    f.setBold(bold);
    return f;
}

void drawText(QPainter &p, const QRect &box, const QString &text, const QFont &font, const QColor &colour,
              Qt::Alignment alignment, bool rightToLeft = false)
{
    p.setFont(font);
    p.setPen(colour);
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    drawTextRun(p, box, text, option);
}

// The validity warnings' box at the top right: one line's height; taller text moves the chart down.
constexpr QRect kWarningBox{2850, 45, 5580, 270};

QFont warningFont()
{
    return font("Tahoma", 7.5);
}

QTextOption warningOption()
{
    QTextOption option(Qt::AlignRight | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WordWrap);
    return option;
}

// Which norms gave the scores: at the top left, wrapped, as long as it is.
constexpr QRect kNoteBox{45, 45, 2700, 270};

QFont noteFont()
{
    return font("Tahoma", 7.5, false);
}

// The height of texts wrapped to a box's width, each from a line of its own; measured a little
// narrower, so that a device whose glyphs come out wider still has the room.
constexpr int kWrapSlack = 150;
int wrappedHeight(const QStringList &texts, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    int height = 0;
    for (const QString &text : texts)
        height += metrics.boundingRect(QRect(0, 0, width - kWrapSlack, 1 << 20), Qt::TextWordWrap, text).height();
    return height;
}

int warningHeight(const QStringList &warnings)
{
    return wrappedHeight(warnings, warningFont(), kWarningBox.width());
}

int noteHeight(const QString &note)
{
    return note.isEmpty() ? 0 : wrappedHeight({note}, noteFont(), kNoteBox.width());
}

// A box of the top strip holding wrapped text: one short line stays in the middle of the strip.
QRect stripBox(const QRect &box, int textHeight)
{
    QRect placed = box;
    if (textHeight < box.height())
        placed.setTop(box.top() + (box.height() - textHeight) / 2);
    placed.setHeight(std::max(textHeight, box.height()));
    return placed;
}

QPen pen(const QColor &colour, int width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen made(colour, width, style, Qt::FlatCap);
    return made;
}

// How a profile is drawn: the first subject solid black; the couple's second one green, dashed.
struct ProfileLook {
    QColor colour;
    Qt::PenStyle style;
    enum class Marker { None, Disc, Square } marker;
};

ProfileLook profileLook(ChartKind kind, int subject)
{
    if (subject == 0)
        return {Qt::black, Qt::SolidLine, kind == ChartKind::Couple ? ProfileLook::Marker::Disc : ProfileLook::Marker::None};
    return {kGreen, Qt::DashLine, ProfileLook::Marker::Square};
}

constexpr int kMarkerRadius = 4 * kPixel;
constexpr int kLegendLeft = 7410; // between the value rows' last column and their captions
constexpr int kLegendWidth = 360;

void drawMarker(QPainter &p, const QPoint &at, const ProfileLook &look)
{
    p.setPen(QPen(look.colour, kPixel));
    p.setBrush(look.colour);
    const QRect box(at - QPoint(kMarkerRadius, kMarkerRadius), QSize(2 * kMarkerRadius, 2 * kMarkerRadius));
    switch (look.marker) {
    case ProfileLook::Marker::Disc: p.drawEllipse(box); break;
    case ProfileLook::Marker::Square: p.drawRect(box); break;
    case ProfileLook::Marker::None: p.drawEllipse(box.adjusted(kPixel, kPixel, -kPixel, -kPixel)); break;
    }
    p.setBrush(Qt::NoBrush);
}

QPen profilePen(const ProfileLook &look)
{
    QPen made(look.colour, 3 * kPixel, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (look.style == Qt::DashLine)
        made.setDashPattern({4, 2.5}); // in pen widths: long enough dashes to read at print size
    return made;
}

// The line through the factors that have a score; a withheld factor breaks it and has no point.
// A vertex with no neighbour on either side still shows as its marker.
void drawProfile(QPainter &p, const QList<std::optional<QPoint>> &vertices, const ProfileLook &look)
{
    QPolygon run;
    const auto flush = [&] {
        p.setPen(profilePen(look));
        if (run.size() > 1)
            p.drawPolyline(run);
        else if (run.size() == 1 && look.marker == ProfileLook::Marker::None)
            drawMarker(p, run.first(), look);
        run.clear();
    };
    for (const auto &vertex : vertices) {
        if (vertex)
            run << *vertex;
        else
            flush();
    }
    flush();
    if (look.marker != ProfileLook::Marker::None)
        for (const auto &vertex : vertices)
            if (vertex)
                drawMarker(p, *vertex, look);
}

// A legend's sample: a short stretch of the line with its marker in the middle.
void drawLegendSample(QPainter &p, const QPoint &left, const ProfileLook &look)
{
    p.setPen(profilePen(look));
    p.drawLine(left, left + QPoint(kLegendWidth, 0));
    drawMarker(p, left + QPoint(kLegendWidth / 2, 0), look);
}

} // namespace

namespace Chart {

QString spokenValues(const ProfileChart &chart)
{
    const bool couple = chart.kind == ChartKind::Couple;
    const QString first = couple ? chart.subjects.value(0) : QString();
    const QString second = couple ? chart.subjects.value(1) : QString();
    QStringList parts;
    for (Factor f : kFactors) {
        const int i = int(f);
        if (couple)
            parts << QStringLiteral("%1: نمره T %2 %3، نمره T %4 %5")
                         .arg(factorName(f), first, chart.profile.value(i), second, chart.lowerRow.value(i));
        else
            parts << QStringLiteral("%1: نمره خام %2، نمره T %3").arg(factorName(f), chart.lowerRow.value(i), chart.profile.value(i));
    }
    QString spoken = parts.join(QStringLiteral("؛ ")).replace(kWithheldScore, QStringLiteral("گزارش نشد")) + u'.';
    for (const QString &warning : chart.warnings)
        spoken += u'\n' + warning;
    return spoken;
}

QSize windowSize(ChartKind kind)
{
    return kind == ChartKind::Single ? QSize(8895, 7935) : QSize(9975, 7770);
}

QSize windowSize(const ProfileChart &chart)
{
    return windowSize(chart.kind) + QSize(0, warningDrop(chart));
}

QSize pixelSize(ChartKind kind)
{
    const QSize twips = windowSize(kind);
    return {twips.width() / kTwipsPerPixel, twips.height() / kTwipsPerPixel};
}

QSize pixelSize(const ProfileChart &chart)
{
    const QSize twips = windowSize(chart);
    return {twips.width() / kTwipsPerPixel, twips.height() / kTwipsPerPixel};
}

QColor secondSubjectText(ChartLook look)
{
    return Contrast::readableOn(kGreen, look == ChartLook::Print ? QColor(Qt::white) : kCoupleBackground);
}

int warningDrop(const ProfileChart &chart)
{
    const int needed = std::max(chart.warnings.isEmpty() ? 0 : warningHeight(chart.warnings), noteHeight(chart.normNote));
    const int extra = std::max(0, needed - kWarningBox.height());
    return (extra + kTwipsPerPixel - 1) / kTwipsPerPixel * kTwipsPerPixel;
}

QList<int> vertexX(ChartKind kind)
{
    const int dx = kind == ChartKind::Couple ? kCoupleShift.x() : 0;
    QList<int> xs;
    for (int x : kVertexX)
        xs << x + dx;
    return xs;
}

QList<QPoint> valuePlaces(ChartKind kind, bool lowerRow)
{
    const QPoint shift = kind == ChartKind::Couple ? kCoupleShift : QPoint();
    QList<QPoint> places;
    for (int x : kValueLeft)
        places << QPoint(x, lowerRow ? 6660 : 6345) + shift;
    return places;
}

int ScoreToY(const QString &tScore, int base)
{
    const double t = std::min(leadingNumber(tScore), 80.0);
    if (t - 25 < 1)
        return base;
    return qRound(base - 90 * (t - 25));
}

namespace {

// The top strip: which norms gave the T scores at the left, and every validity warning in full at
// the right, wrapped; what lies below moves down as far as they need.
void paintTopStrip(QPainter &p, const ProfileChart &chart, const QPoint &shift, const QColor &background)
{
    if (!chart.normNote.isEmpty()) {
        p.setFont(noteFont());
        p.setPen(QColor(64, 64, 64));
        QTextOption option = warningOption();
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        drawTextRun(p, stripBox(kNoteBox.translated(shift), noteHeight(chart.normNote)), chart.normNote, option);
    }
    if (!chart.warnings.isEmpty()) {
        p.setFont(warningFont());
        p.setPen(Contrast::readableOn(QColor(200, 0, 0), background)); // a darker red on the screen's green
        drawTextRun(p, stripBox(kWarningBox.translated(shift), warningHeight(chart.warnings)), chart.warnings.join(u'\n'),
                    warningOption());
    }
}

void paintBandsAndGrid(QPainter &p, bool couple, bool print, const QPoint &shift)
{
    for (const Band &band : bands()) {
        QRect place = band.place.translated(shift);
        if (couple && band.place.top() == 855)
            place.moveLeft(2085); // the couple chart's very-high band starts 30 twips further left
        p.fillRect(place, print ? QColor(Qt::white) : band.colour);
    }
    // The grid inverts what lies beneath it where the device has pixels to invert; on paper and
    // in vector files a dark grey dotted line stands for it.
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    for (int y = 1035; y <= 5715; y += 180) {
        const QLine line = QLine(1575, y, 7200, y).translated(shift);
        if (y == 5175) {
            p.setPen(pen(QColor(128, 128, 128), kPixel, Qt::DotLine));
            p.drawLine(line);
            continue;
        }
        if (raster) {
            p.setCompositionMode(QPainter::CompositionMode_Difference);
            p.setPen(pen(Qt::white, kPixel, Qt::DotLine));
        } else {
            p.setPen(pen(QColor(64, 64, 64), kPixel, Qt::DotLine));
        }
        p.drawLine(line);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void paintFrameAndTicks(QPainter &p, const QPoint &shift)
{
    p.setPen(pen(Qt::black, 2 * kPixel));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(1575, 810), QPoint(7200, 5880)).translated(shift));
    for (int y : kBoundaries)
        p.drawLine(QLine(1035, y, 7560, y).translated(shift));
    for (int y : kMajorTicks) {
        p.drawLine(QLine(y == 855 ? 1440 : 1395, y, y == 855 ? 1575 : 1530, y).translated(shift));
        p.drawLine(QLine(7155, y, 7290, y).translated(shift));
    }
    p.setPen(pen(Qt::black, kPixel));
    for (int i = 0; i + 1 < int(std::size(kMajorTicks)); ++i) {
        for (int y = kMajorTicks[i] + 180; y < kMajorTicks[i + 1]; y += 180) {
            p.drawLine(QLine(1440, y, 1530, y).translated(shift));
            p.drawLine(QLine(7155, y, 7245, y).translated(shift));
        }
    }
    p.setPen(pen(Qt::black, kPixel, Qt::DotLine));
    for (int x : kColumns)
        p.drawLine(QLine(x, 810, x, x == 4185 ? 5850 : 5805).translated(shift));
}

QFont valueFont()
{
    return font("MS Sans Serif", 8.25);
}

void paintLabels(QPainter &p, const QPoint &shift, bool title)
{
    for (const Text &t : axisLabels())
        drawText(p, QRect(t.at + shift, QSize(t.width, 240)), t.text, valueFont(), Qt::black, Qt::AlignLeft | Qt::AlignTop);
    const QFont bandFont = font("Tahoma", 8.25);
    // Each name clear of the axis numbers: those at the right start at their place, those at the
    // left end a space before the numbers, however wide the face draws them.
    constexpr int kLeftNamesEnd = 1035;
    for (const Text &t : bandNames()) {
        const bool left = t.at.x() < kLeftNamesEnd;
        const QRect box = left ? QRect(QPoint(0, t.at.y()), QPoint(kLeftNamesEnd - 1, t.at.y() + 239))
                               : QRect(t.at, QSize(t.width, 240));
        drawText(p, box.translated(shift), t.text, bandFont, Qt::black, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                 true);
    }
    for (const Text &t : factorLetters())
        drawText(p, QRect(t.at + shift, QSize(t.width, 255)), t.text, valueFont(), Qt::black, Qt::AlignCenter);
    if (title)
        drawText(p, QRect(QPoint(45, 360) + shift, QSize(8385, 330)),
                 QStringLiteral(" Revised  ZEP Five-Factor  Inventory (VELMAR-R)  "), font("MS Sans Serif", 12),
                 Qt::black, Qt::AlignCenter);
}

// The value rows' captions: the single chart's scores, or each partner in the colour of its row.
struct Caption {
    QString caption;
    QPoint at;
    QColor colour;
};

std::array<Caption, 2> captionsOf(bool couple, ChartLook look)
{
    return {Caption{couple ? QStringLiteral("آزمودني اول") : QStringLiteral("نمره T"),
                    couple ? QPoint(7830, 6300) : QPoint(7335, 6255), Qt::black},
            Caption{couple ? QStringLiteral("آزمودني دوم") : QStringLiteral("نمره خام"),
                    couple ? QPoint(7830, 6615) : QPoint(7245, 6570),
                    couple ? Chart::secondSubjectText(look) : QColor(Qt::black)}};
}

// The value rows: their captions, whose values they are, and their texts exactly as handed over.
void paintValueRows(QPainter &p, const ProfileChart &chart, const ChartStyle &style)
{
    const bool couple = chart.kind == ChartKind::Couple;
    const QFont captionFont = font("Tahoma", 8.25);
    const std::array<Caption, 2> captions = captionsOf(couple, style.look);
    for (const Caption &c : captions)
        drawText(p, QRect(c.at, QSize(1100, 300)), c.caption, captionFont, c.colour, Qt::AlignLeft | Qt::AlignVCenter,
                 true);
    for (int row = 0; row < chart.subjects.size() && row < 2; ++row) {
        const QRect box(QPoint(45, couple ? captions[row].at.y() : captions[0].at.y()), QSize(couple ? 2340 : 1860, 300));
        drawText(p, box, QFontMetrics(captionFont).elidedText(chart.subjects.at(row), Qt::ElideRight, box.width()),
                 captionFont, captions[row].colour, Qt::AlignLeft | Qt::AlignVCenter, true);
    }
    if (!style.values)
        return;
    for (int row = 0; row < 2; ++row) {
        const QStringList &texts = row == 0 ? chart.profile : chart.lowerRow;
        const QList<QPoint> places = Chart::valuePlaces(chart.kind, row == 1);
        const QColor colour = couple && row == 1 ? Chart::secondSubjectText(style.look) : QColor(Qt::black);
        for (int f = 0; f < places.size() && f < texts.size(); ++f)
            drawText(p, QRect(places.at(f), kValueSize), texts.at(f), valueFont(), colour, Qt::AlignCenter);
    }
}

// The profile lines last: black, and green over it for the second subject, dashed and with
// markers of its own so that a black-and-white print still tells the two apart.
void paintProfiles(QPainter &p, const ProfileChart &chart, ChartLook look)
{
    const bool couple = chart.kind == ChartKind::Couple;
    p.setRenderHint(QPainter::Antialiasing);
    const int base = couple ? kCoupleBase : kSingleBase;
    const QList<int> xs = Chart::vertexX(chart.kind);
    const auto vertices = [&](const QStringList &scores) {
        QList<std::optional<QPoint>> points;
        for (int f = 0; f < xs.size(); ++f)
            points << (scores.value(f) == kWithheldScore ? std::nullopt
                                                         : std::optional(QPoint(xs.at(f), Chart::ScoreToY(scores.value(f), base))));
        return points;
    };
    if (!chart.profile.isEmpty())
        drawProfile(p, vertices(chart.profile), profileLook(chart.kind, 0));
    if (couple && !chart.secondProfile.isEmpty())
        drawProfile(p, vertices(chart.secondProfile), profileLook(chart.kind, 1));
    if (couple) { // each row's caption with its line and marker beside it
        const std::array<Caption, 2> captions = captionsOf(couple, look);
        for (int row = 0; row < 2; ++row)
            drawLegendSample(p, QPoint(kLegendLeft, captions[row].at.y() + 150), profileLook(chart.kind, row));
    }
}

} // namespace

void paint(QPainter &p, const ProfileChart &chart, const ChartStyle &style)
{
    const bool couple = chart.kind == ChartKind::Couple;
    const bool print = style.look == ChartLook::Print;
    const QPoint shift = couple ? kCoupleShift : QPoint();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor background = print ? QColor(Qt::white) : couple ? kCoupleBackground : kSingleBackground;
    p.fillRect(QRect(QPoint(), windowSize(chart)), background);
    paintTopStrip(p, chart, shift, background);
    p.translate(0, warningDrop(chart));
    paintBandsAndGrid(p, couple, print, shift);
    paintFrameAndTicks(p, shift);
    paintLabels(p, shift, style.title);
    paintValueRows(p, chart, style);
    paintProfiles(p, chart, style.look);
    p.restore();
}

} // namespace Chart

} // namespace velmar
