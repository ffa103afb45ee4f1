/*
 * Paints the clinic's statistics report in twips, one page per call. Page 0 is a summary table of
 * each factor's raw-score figures and alpha, for everyone and for each sex. Each later page covers
 * one factor: its item table and a histogram of raw scores by sex. The constructor looks up in the
 * norm table the first raw score reaching T 50 for each factor and sex, and the histogram marks
 * it. Weak figures get " (!)" and are drawn in red. Table lays out cells from the right margin,
 * and drawText places every text at its absolute side.
 */
#include "core/reports/ClinicStatisticsReport.h"

#include "core/reports/PdfText.h"
#include "core/reports/ReportRenderer.h"
#include "core/scoring/NormTable.h"
#include "core/subjects/Registration.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace velmar {

namespace {

constexpr int kPageWidth = ReportRenderer::kPageWidth;
// Half an inch at 1440 twips per inch, on every side of the page.
constexpr int kMargin = 720;
constexpr int kRowHeight = 340;
constexpr int kBodyWidth = kPageWidth - 2 * kMargin;

const QColor kMenColour(40, 90, 170);
const QColor kWomenColour(200, 70, 60);
const QColor kWeakColour(180, 0, 0);

// Fonts come from reportFont, so these pages use the same faces as the other reports.
QFont textFont(qreal points, bool bold = false)
{
    ReportControl control;
    control.pointSize = points;
    control.bold = bold;
    return reportFont(control);
}

// Every text at its place on the page whatever the device's direction (a right-to-left window
// would swap left and right), each line in the direction of its own letters, and given back to
// PDF readers as written.
void drawText(QPainter &painter, const QRectF &place, Qt::Alignment alignment, const QString &text, bool wrap = false)
{
    // AlignAbsolute keeps AlignRight at the right edge even on a right-to-left painter.
    QTextOption option(alignment | Qt::AlignAbsolute);
    // Each line takes its direction from its own text: Persian runs right to left, while numbers
    // and Latin names run left to right.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    drawTextRun(painter, place, text, option);
}

// A table drawn from right to left: the first column stands at the right margin.
struct Table {
    QList<int> widths; // twips, first column first; together no wider than the body
    int top = 0;

    // A heading over groups of columns, each label over as many columns as it counts; an empty
    // label leaves its columns without one.
    void groups(QPainter &painter, const QList<std::pair<QString, int>> &labels)
    {
        painter.setFont(textFont(10, true));
        int right = kPageWidth - kMargin;
        qsizetype column = 0;
        for (const auto &[label, span] : labels) {
            int width = 0;
            for (int c = 0; c < span; ++c)
                width += widths.value(column++);
            // An empty label draws no cell, but its columns still move the next label leftward.
            if (!label.isEmpty())
                cell(painter, QRect(right - width, top, width, kRowHeight), label, true, Qt::black);
            right -= width;
        }
        top += kRowHeight;
    }

    void row(QPainter &painter, const QStringList &cells, bool heading = false, const QList<bool> &weak = {})
    {
        painter.setFont(textFont(heading ? 10 : 10.5, heading));
        int right = kPageWidth - kMargin;
        // Every width gets a cell. A missing text draws empty, and a missing weak flag counts as
        // false.
        for (qsizetype c = 0; c < widths.size(); ++c) {
            cell(painter, QRect(right - widths.at(c), top, widths.at(c), kRowHeight), cells.value(c), heading,
                 weak.value(c) ? kWeakColour : Qt::black);
            right -= widths.at(c);
        }
        top += kRowHeight;
    }

    static void cell(QPainter &painter, const QRect &place, const QString &text, bool heading, const QColor &colour)
    {
        painter.setPen(QPen(Qt::gray, 10));
        // Heading cells are shaded light grey before their border is drawn.
        if (heading)
            painter.fillRect(place, QColor(235, 235, 235));
        painter.drawRect(place);
        painter.setPen(colour);
        drawText(painter, reportTextArea(place), Qt::AlignCenter, text);
    }
};

QString marked(const QString &text, bool weak)
{
    return weak ? text + QStringLiteral(" (!)") : text;
}

QString sexName(int sex)
{
    // Index 0 labels the men's figures and 1 the women's, matching the statistics' men and women
    // fields.
    return Registration::sexTexts().at(sex);
}

} // namespace

ClinicStatisticsReport::ClinicStatisticsReport(const ClinicStatistics &statistics, const NormTable &norms,
                                               const QString &clinic, const QString &sample)
    : m_statistics(statistics)
    , m_clinic(clinic)
    , m_sample(sample)
    , m_normNote(norms.source().note())
{
    for (Factor f : kFactors) {
        for (int sex = 0; sex < 2; ++sex) {
            const auto column = sex == 0 ? NormTable::Column::Men : NormTable::Column::Women;
            // The first raw score whose T text parses as a number of at least 50 is kept, and the
            // loop stops. A text that is not a number is passed over. If no score qualifies, the
            // entry stays empty and no mark is drawn.
            for (int raw = 0; raw <= kMaxRawScore && !m_tFifty[int(f)][sex]; ++raw) {
                bool number = false;
                const double t = norms.tScore(column, f, QByteArray::number(raw)).toDouble(&number);
                if (number && t >= 50)
                    m_tFifty[int(f)][sex] = raw;
            }
        }
    }
}

QString ClinicStatisticsReport::heading()
{
    return QStringLiteral("آمار و هنجار مرکز");
}

void ClinicStatisticsReport::paintPage(QPainter &painter, int page) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Page 0 is the summary and pages 1 to kFactorCount are the factors in kFactors order; any
    // other number paints nothing.
    if (page == 0)
        paintSummaryPage(painter);
    else if (page > 0 && page <= kFactorCount)
        paintFactorPage(painter, kFactors[page - 1]);
    painter.restore();
}

int ClinicStatisticsReport::paintHeading(QPainter &painter) const
{
    const QRect line(kMargin, kMargin, kBodyWidth, 500);
    painter.setPen(Qt::black);
    painter.setFont(textFont(16, true));
    drawText(painter, line, Qt::AlignRight | Qt::AlignVCenter, heading());
    painter.setFont(textFont(12, true));
    // The heading stands at the right and the clinic at the left, on the same 500-twip line.
    drawText(painter, line, Qt::AlignLeft | Qt::AlignVCenter, m_clinic);
    painter.setFont(textFont(10.5));
    const QRect details(kMargin, kMargin + 520, kBodyWidth, 330);
    drawText(painter, details, Qt::AlignRight | Qt::AlignVCenter, m_sample);
    drawText(painter, details.translated(0, 330), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("نمونه: %1 آزمودني با 60 پاسخ و بي هشدار اعتبار؛ کنار گذاشته: %2 با پاسخ ناقص، %3 با هشدار اعتبار")
                 .arg(m_statistics.n)
                 .arg(m_statistics.unanswered)
                 .arg(m_statistics.flagged));
    painter.setPen(QPen(Qt::black, 15));
    const int rule = kMargin + 1230;
    painter.drawLine(kMargin, rule, kPageWidth - kMargin, rule);
    // Page contents start 200 twips under the rule, at kMargin + 1430.
    return rule + 200;
}

void ClinicStatisticsReport::paintSummaryPage(QPainter &painter) const
{
    const int top = paintHeading(painter);
    painter.setFont(textFont(12, true));
    painter.setPen(Qt::black);
    drawText(painter, QRect(kMargin, top, kBodyWidth, 400), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("نمره هاي خام عامل ها و پايايي (آلفاي کرونباخ)"));
    // The factor, then n, mean and SD of everyone (with alpha), of men and of women, each group
    // under its own heading.
    Table table{{2000, 620, 850, 1000, 950, 620, 850, 1000, 620, 850, 1000}, top + 500};
    // Spans 1 + 4 + 3 + 3 cover the eleven widths, so each group label sits over its own figures.
    table.groups(painter, {{QString(), 1}, {QStringLiteral("همه"), 4}, {sexName(0), 3}, {sexName(1), 3}});
    const QStringList figures = {QStringLiteral("n"), QStringLiteral("ميانگين"), QStringLiteral("انحراف معيار")};
    table.row(painter, QStringList{QStringLiteral("عامل")} + figures + QStringList{QStringLiteral("آلفا")} + figures + figures, true);
    for (Factor f : kFactors) {
        const FactorStatistics &s = m_statistics.factors[int(f)];
        const bool weak = ClinicStatistics::weakFactor(s);
        // Only the fifth cell, alpha, can be drawn red.
        table.row(painter,
                  {QStringLiteral("%1 (%2)").arg(factorName(f), factorLetter(f)), QString::number(s.all.n),
                   statisticText(s.all.mean, 2), statisticText(s.all.sd, 2), marked(statisticText(s.alpha), weak),
                   QString::number(s.men.n), statisticText(s.men.mean, 2), statisticText(s.men.sd, 2),
                   QString::number(s.women.n), statisticText(s.women.mean, 2), statisticText(s.women.sd, 2)},
                  false, {false, false, false, false, weak});
    }
    painter.setFont(textFont(10));
    painter.setPen(Qt::black);
    // The notes start 300 twips under the last row and wrap within a 1400-twip-high box.
    QRect notes(kMargin, table.top + 300, kBodyWidth, 1400);
    drawText(painter, notes, Qt::AlignRight | Qt::AlignTop,
             QStringLiteral("(!): آلفاي کمتر از %1، يا همبستگي اصلاح شده سؤال با نمره بقيه سؤال هاي همان عامل کمتر از %2 "
                            "(صفحه هر عامل)؛ شايد ترجمه يا اجراي آن در اين مرکز خوب کار نکند. "
                            "انحراف معيار و واريانس ها با n - 1. %3")
                 .arg(ClinicStatistics::kWeakAlpha)
                 .arg(ClinicStatistics::kWeakItemTotal)
                 .arg(m_normNote),
             true);
}

void ClinicStatisticsReport::paintFactorPage(QPainter &painter, Factor f) const
{
    const FactorStatistics &s = m_statistics.factors[int(f)];
    int top = paintHeading(painter);
    const bool weak = ClinicStatistics::weakFactor(s);
    painter.setFont(textFont(13, true));
    // The factor's title turns red when the factor is weak.
    painter.setPen(weak ? kWeakColour : Qt::black);
    drawText(painter, QRect(kMargin, top, kBodyWidth, 450), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("%1 (%2)، آلفاي کرونباخ %3").arg(factorName(f), factorLetter(f), marked(statisticText(s.alpha), weak)));
    painter.setFont(textFont(10.5));
    painter.setPen(Qt::black);
    const auto summary = [](const QString &who, const Summary &m) {
        return QStringLiteral("%1: n %2، ميانگين %3، انحراف معيار %4").arg(who).arg(m.n).arg(statisticText(m.mean, 2), statisticText(m.sd, 2));
    };
    drawText(painter, QRect(kMargin, top + 450, kBodyWidth, 330), Qt::AlignRight | Qt::AlignVCenter,
             QStringList{summary(QStringLiteral("همه"), s.all), summary(sexName(0), s.men), summary(sexName(1), s.women)}
                 .join(QStringLiteral("   ")));
    Table table{{1200, 1500, 2600}, top + 900};
    table.row(painter, {QStringLiteral("سؤال"), QStringLiteral("ميانگين"), QStringLiteral("همبستگي اصلاح شده با کل")}, true);
    for (const ItemStatistics &item : s.items) {
        const bool weakItem = ClinicStatistics::weakItem(item);
        table.row(painter,
                  {QString::number(item.item), statisticText(item.mean, 2), marked(statisticText(item.itemTotal), weakItem)},
                  false, {false, false, weakItem});
    }
    // The histogram's heading sits 400 twips under the item table, however many items it held.
    top = table.top + 400;
    painter.setFont(textFont(12, true));
    painter.setPen(Qt::black);
    drawText(painter, QRect(kMargin, top, kBodyWidth, 400), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("توزيع نمره خام %1 به تفکيک جنس").arg(factorLetter(f)));
    paintHistogram(painter, QRectF(kMargin, top + 450, kBodyWidth, 5600), f);
}

void ClinicStatisticsReport::paintHistogram(QPainter &painter, const QRectF &place, Factor f) const
{
    const FactorStatistics &s = m_statistics.factors[int(f)];
    painter.save();
    // The factor page passes a 5600-high place, so unit is 1; a smaller place shrinks every offset
    // and font below in proportion.
    const qreal unit = place.height() / 5600.0; // the layout below is in twips of a 5600-high place
    // The plot is inset 700 on the left for the count labels, 900 at the top for the T = 50
    // labels, 200 on the right and 700 below for the raw-score axis.
    const QRectF plot = place.adjusted(700 * unit, 900 * unit, -200 * unit, -700 * unit);
    // Starting at 1 keeps top at least 1, so yOf never divides by zero when every count is 0.
    int highest = 1;
    for (int raw = 0; raw <= kMaxRawScore; ++raw)
        highest = std::max({highest, s.menCounts[raw], s.womenCounts[raw]});
    // A round top for the count axis: steps of 1, 2, 5, 10, 20, 50 …
    int step = 1;
    // The first scale where highest fits picks the step: 7 gives 2, 37 gives 10, 180 gives 50. A
    // highest of 5 or less keeps step 1.
    for (int scale = 1; step == 1 && highest > 5; scale *= 10) {
        if (highest <= 10 * scale)
            step = 2 * scale;
        else if (highest <= 25 * scale)
            step = 5 * scale;
        else if (highest <= 50 * scale)
            step = 10 * scale;
    }
    // Rounded up to a whole step: 37 with step 10 gives a top of 40.
    const int top = ((highest + step - 1) / step) * step;
    // One slot per raw score from 0 to kMaxRawScore across the plot's width.
    const qreal slot = plot.width() / (kMaxRawScore + 1);
    const auto xOf = [&](qreal raw) { return plot.left() + raw * slot; };
    const auto yOf = [&](qreal count) { return plot.bottom() - count / top * plot.height(); };

    painter.setFont(textFont(9 * unit));
    painter.setPen(QPen(QColor(220, 220, 220), 8 * unit));
    for (int count = 0; count <= top; count += step) {
        painter.drawLine(QPointF(plot.left(), yOf(count)), QPointF(plot.right(), yOf(count)));
        // Saved and restored, so the grey gridline pen returns for the next line.
        painter.save();
        painter.setPen(Qt::black);
        drawText(painter, QRectF(place.left(), yOf(count) - 150 * unit, 620 * unit, 300 * unit), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(count));
        painter.restore();
    }
    for (int raw = 0; raw <= kMaxRawScore; ++raw) {
        // Within each slot, the men's bar fills 0.1 to 0.5 of its width and the women's bar 0.5 to
        // 0.9.
        const qreal left = xOf(raw) + slot * 0.1;
        const qreal width = slot * 0.4;
        painter.fillRect(QRectF(left, yOf(s.menCounts[raw]), width, plot.bottom() - yOf(s.menCounts[raw])), kMenColour);
        painter.fillRect(QRectF(left + width, yOf(s.womenCounts[raw]), width, plot.bottom() - yOf(s.womenCounts[raw])),
                         kWomenColour);
        // Only every fourth raw score, from 0, is labelled, so the numbers do not crowd.
        if (raw % 4 == 0) {
            painter.setPen(Qt::black);
            drawText(painter, QRectF(xOf(raw) - 300 * unit + slot / 2, plot.bottom() + 60 * unit, 600 * unit, 280 * unit),
                     Qt::AlignCenter, QString::number(raw));
        }
    }
    painter.setPen(QPen(Qt::black, 12 * unit));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    drawText(painter, QRectF(plot.left(), plot.bottom() + 340 * unit, plot.width(), 300 * unit), Qt::AlignCenter,
             QStringLiteral("نمره خام"));

    // Where the norm table in use first gives T = 50, for each sex in its colour.
    for (int sex = 0; sex < 2; ++sex) {
        const auto raw = m_tFifty[int(f)][sex];
        if (!raw)
            continue;
        const QColor colour = sex == 0 ? kMenColour : kWomenColour;
        // Each mark stands at the centre of its sex's bar: 0.3 of the slot for men, 0.7 for women.
        const qreal x = xOf(*raw) + slot * (sex == 0 ? 0.3 : 0.7);
        painter.setPen(QPen(colour, 24 * unit, Qt::DashLine));
        // The men's line rises 420 above the plot and the women's 150, so their labels stand one
        // above the other when the two marks share a raw score.
        painter.drawLine(QPointF(x, plot.top() - (sex == 0 ? 420 : 150) * unit), QPointF(x, plot.bottom()));
        painter.setPen(colour);
        drawText(painter, QRectF(x - 800 * unit, plot.top() - (sex == 0 ? 440 : 170) * unit - 260 * unit, 1600 * unit, 260 * unit),
                 Qt::AlignCenter, QStringLiteral("T = 50 %1: %2").arg(sexName(sex)).arg(*raw));
    }
    // Legend, at the low end where the marks seldom stand.
    for (int sex = 0; sex < 2; ++sex) {
        // The two swatches sit at the top of the place, 1500 apart, each followed by its sex and
        // its n.
        const QRectF swatch(plot.left() + sex * 1500 * unit, place.top(), 220 * unit, 220 * unit);
        painter.fillRect(swatch, sex == 0 ? kMenColour : kWomenColour);
        painter.setPen(Qt::black);
        drawText(painter, QRectF(swatch.right() + 80 * unit, swatch.top() - 40 * unit, 1100 * unit, 300 * unit),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("%1 (%2)").arg(sexName(sex)).arg(sex == 0 ? s.men.n : s.women.n));
    }
    painter.restore();
}

} // namespace velmar
