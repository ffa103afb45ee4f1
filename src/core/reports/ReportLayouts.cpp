/*
 * Builds the two stock report layouts, the client report and the group list, from small control
 * makers, and fills them. The client layout's detail section carries three hidden note labels
 * between the T-score row and the chart. fillNotesBand is called once the layout exists and the
 * chart's size is known. It shows the non-empty notes and either sets them in a column beside the
 * chart or stacks them over it, moving the chart down and shortening it. The group list binds one
 * boxed field per column, and fillGroupList gives it a data source whose field list comes from the
 * same column table.
 */
#include "core/reports/ReportLayouts.h"

#include "core/reports/ReportRenderer.h"
#include "core/settings/ClinicDetails.h"
#include "core/store/Schema.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace velmar::ReportLayouts {

namespace {

using Kind = ReportControl::Kind;

// All other properties keep ReportControl's defaults: right-aligned, unwrapped, visible, black, no
// box.
ReportControl label(const QString &name, const QRect &place, const QString &caption = {}, qreal points = 11,
                    bool bold = false)
{
    ReportControl c;
    c.name = name;
    c.kind = Kind::Label;
    c.place = place;
    c.caption = caption;
    c.pointSize = points;
    c.bold = bold;
    return c;
}

ReportControl picture(const QString &name, const QRect &place)
{
    ReportControl c;
    c.name = name;
    c.kind = Kind::Picture;
    c.place = place;
    return c;
}

// QRect(QPoint, QPoint) takes the points as top-left and bottom-right, so a Line runs between
// exactly these two points. A horizontal line has equal y values.
ReportControl line(const QString &name, QPoint from, QPoint to)
{
    ReportControl c;
    c.name = name;
    c.kind = Kind::Line;
    c.place = QRect(from, to);
    return c;
}

// A row of caption and value labels, right to left; each reaches the next one on its right.
// The captions are a point smaller than the values: the places leave "دلپذير بودن(A)" and the
// C caption no more room than that in the faces the reports draw with.
void captionValueRow(QList<ReportControl> &controls, int y, int rightEdge,
                     const QList<std::tuple<const char *, QString, int, const char *, int>> &pairs)
{
    // right moves to each pair's value x after the pair is placed. Example for the first row:
    // caption 9376 to 10725 (width 1349), value 8811 to 9376 (565), then the next caption spans
    // 7447 to 8811.
    int right = rightEdge;
    for (const auto &[captionName, caption, captionX, valueName, valueX] : pairs) {
        controls << label(QString::fromLatin1(captionName), QRect(captionX, y, right - captionX, 375), caption, 9, true);
        controls << label(QString::fromLatin1(valueName), QRect(valueX, y, captionX - valueX, 375), {}, 10);
        right = valueX;
    }
}

// The group list's columns, right to left: caption, bound field (empty: the row number), width.
struct Column {
    QString caption;
    // The detail field's name; the page-header caption gets the same name with a Caption_ prefix.
    const char *control;
    QString field; // empty: the row number
    int width;
};

const QList<Column> &columns()
{
    // A function-local static, built on first use and read by both groupListFields and
    // groupListLayout. The rows that fillGroupList receives must hold their cells in this order,
    // with the row-number column left out.
    static const QList<Column> list = {
        {QStringLiteral("رديف"), "Text1", {}, 600},         {QStringLiteral("کد"), "txtCode", Fields::Code, 1200},
        {QStringLiteral("گروه"), "txtGroup1", Fields::Group, 600}, {QStringLiteral("سن"), "txtScore", Fields::Sen, 600},
        {QStringLiteral("جنس"), "Text6", Fields::Jens, 700},       {QStringLiteral("تاهل"), "Text5", Fields::Taahol, 900},
        {QStringLiteral("تحصيلات"), "Text4", Fields::Tahsil, 2100}, {QStringLiteral("C"), "txtBPosetive", Fields::C, 800},
        {QStringLiteral("A"), "txtConterlo", Fields::A, 800},      {QStringLiteral("O"), "txtEtminan", Fields::O, 800},
        {QStringLiteral("E"), "txtneyaz", Fields::E, 800},         {QStringLiteral("N"), "txtself", Fields::N, 800},
    };
    return list;
}

// The twelve widths add up to 10700 twips, so laying the cells right to left from here puts the
// last cell's left edge at 50.
constexpr int kListRight = 10750;

// These names must match those that clientReportLayout gives its controls, since fillNotesBand
// finds the controls by them.
const QString kDetail = QStringLiteral("Section1");
const QString kChart = QStringLiteral("Image2");
const QString kNotes = QStringLiteral("UnansweredNotes");
const QString kNormSource = QStringLiteral("NormSource");
const QString kValidityWarning = QStringLiteral("ValidityWarning");
constexpr int kBandTop = 2912;    // under the T-score row
constexpr int kChartBottom = 7472; // over the interpretation
constexpr int kBandLeft = 224;     // the interpretation's edges
constexpr int kBandRight = 10560;
constexpr int kBandGap = 75;

} // namespace

ReportLayout clientReportLayout()
{
    QList<ReportControl> detail = {
        picture(QStringLiteral("Image4"), QRect(238, 81, 1485, 1410)),
        label(QStringLiteral("Label185"), QRect(1852, 302, 8925, 405), {}, 16, true),
        label(QStringLiteral("Label1"), QRect(1776, 1060, 8996, 435), QStringLiteral(" زپ فرم كوتاه VELMAR"), 14, true),
        line(QStringLiteral("Line3"), QPoint(90, 1601), QPoint(90 + 10725, 1601)),
        line(QStringLiteral("Line4"), QPoint(90, 1639), QPoint(90 + 10725, 1639)),
        label(QStringLiteral("Label187"), QRect(1647, 1690, 1800, 375), QStringLiteral("تاريخ اجراي آزمون:"), 10, true),
        label(QStringLiteral("Label188"), QRect(210, 1690, 1400, 375), {}, 10),
    };
    // A wrapped label with no caption. Its place spans y 1733 to 3592, across the caption rows
    // added below it.
    ReportControl couple = label(QStringLiteral("Label14"), QRect(189, 1733, 10485, 1859), {}, 10);
    couple.wrap = true;
    detail << couple;
    captionValueRow(detail, 2052, 10725,
                    {{"Label2", QStringLiteral("کدآزمودني:"), 9376, "Label15", 8811},
                     {"Label7", QStringLiteral("نام و نام خانوادگي:"), 7447, "Label16", 5722},
                     {"Label10", QStringLiteral("سن:"), 5297, "Label19", 4942},
                     {"Label6", QStringLiteral("جنس:"), 4384, "Label20", 3858},
                     {"Label4", QStringLiteral("تاهل:"), 3350, "Label21", 2757},
                     {"Label3", QStringLiteral("تحصيلات:"), 1652, "Label22", 130}});
    captionValueRow(detail, 2484, 10725,
                    {{"Label11", QStringLiteral("روان نژندي (N)"), 9143, "Label23", 8742},
                     {"Label13", QStringLiteral("برونگرايي  (E)"), 7584, "Label24", 7209},
                     {"Label12", QStringLiteral("انعطاف\u200Eپذيري (O)"), 5879, "Label25", 5400},
                     {"Label17", QStringLiteral("دلپذير بودن(A)"), 4284, "Label26", 3831},
                     {"Label18", QStringLiteral("مسئوليت\u200Eپذيري و باوجدان بودن (C)"), 1280, "Label27", 576}});
    // The band between the T scores and the chart (fillNotesBand): hidden until it holds text.
    for (const auto &[name, points, bold] : {std::tuple{kNotes, 9.0, false}, {kNormSource, 9.0, false}, {kValidityWarning, 10.0, true}}) {
        // All three labels start at the same place. The 375 height lasts only until fillNotesBand
        // sizes and moves each label that has text.
        ReportControl note = label(name, QRect(kBandLeft, kBandTop, kBandRight - kBandLeft, 375), {}, points, bold);
        note.wrap = true;
        note.visible = false;
        detail << note;
    }
    // last() is the warning, the loop's final tuple, so only the warning gets the 30-twip dark-red
    // box.
    detail.last().boxed = true;
    detail.last().rule = 30;
    detail.last().ink = kWarningInk;
    // The chart and the interpretation share the page so that the longest stock interpretation,
    // opened by a validity caveat, fits on it whole.
    detail << picture(kChart, QRect(1623, kBandTop, 7590, kChartBottom - kBandTop));
    // The interpretation starts at 7500, just under kChartBottom (7472). 7500 + 5872 = 13372,
    // which stays inside the 13400-twip detail section.
    ReportControl interpretation = label(QStringLiteral("Label8"), QRect(224, 7500, 10336, 5872), {}, 9);
    interpretation.wrap = true;
    interpretation.runsOn = true; // a long interpretation continues on a second page
    detail << interpretation;

    // The address and contact blocks sit on either side of the vertical Line2 at x 5390. The
    // address stays right-aligned by default; the contact block is set left-aligned.
    ReportControl address = label(QStringLiteral("Label5"), QRect(5448, 103, 5146, 1343), {}, 10);
    address.wrap = true;
    ReportControl contact = label(QStringLiteral("Label9"), QRect(29, 103, 5302, 1343), {}, 10);
    contact.wrap = true;
    contact.alignment = Qt::AlignLeft;
    const QList<ReportControl> footer = {
        line(QStringLiteral("Line1"), QPoint(0, 40), QPoint(10800, 40)),
        address,
        contact,
        line(QStringLiteral("Line2"), QPoint(5390, 103), QPoint(5390, 1446)),
    };
    ReportLayout layout(QStringLiteral("DataR1"),
                        {{QStringLiteral("Section1"), ReportSection::Kind::Detail, 13400, detail},
                         {QStringLiteral("Section3"), ReportSection::Kind::PageFooter, 1500, footer}});
    // The report's title is Label1's trimmed caption.
    layout.setTitleControl(QStringLiteral("Section1"), QStringLiteral("Label1"));
    return layout;
}

namespace {

// The band's parts placed one under another from `top` in a column of the given width and left
// edge; where the next would start.
int placeBand(ReportLayout &layout, const QList<std::pair<QString, QString>> &parts, int left, int width, int top)
{
    // A part with empty text is hidden and takes no room. The others stack down the column with
    // kBandGap between them.
    for (const auto &[name, text] : parts) {
        layout.setVisible(kDetail, name, !text.isEmpty());
        if (text.isEmpty())
            continue;
        layout.setCaption(kDetail, name, text);
        // The control first gets its final left edge and width with zero height, so that
        // wrappedControlHeight works on the column's real width. The second setPlace then gives it
        // the measured height.
        layout.setPlace(kDetail, name, QRect(left, top, width, 0));
        const int height = wrappedControlHeight(*layout.control(kDetail, name), text);
        layout.setPlace(kDetail, name, QRect(left, top, width, height));
        top += height + kBandGap;
    }
    // The result includes one trailing gap below the last shown part. With every text empty, top
    // comes back unchanged.
    return top;
}

} // namespace

void fillNotesBand(ReportLayout &layout, const QSize &chartSize, const QString &notes, const QString &normNote,
                   const QString &warning)
{
    // The warning first: it is what the eye must meet, at the top right.
    const QList<std::pair<QString, QString>> parts = {{kValidityWarning, warning}, {kNotes, notes}, {kNormSource, normNote}};
    // 7472 − 2912 = 4560 twips for the chart at full height.
    const int height = kChartBottom - kBandTop;
    // Beside the chart at full size, at its right, when all of it fits there.
    const int drawnWidth = chartSize.width() * height / std::max(chartSize.height(), 1);
    const int columnLeft = kBandLeft + drawnWidth + 2 * kBandGap;
    // The beside placement is tried on a copy, so that a band too tall for the column leaves the
    // layout as it was for the full-width placement.
    ReportLayout beside = layout;
    // One kBandGap is subtracted so that the last part's bottom, not the trailing gap, is compared
    // with the chart's bottom. With every text empty, placeBand returns kBandTop, so this branch
    // always wins.
    if (placeBand(beside, parts, columnLeft, kBandRight - columnLeft, kBandTop) - kBandGap <= kChartBottom) {
        layout = beside;
        // The chart is drawn at its full height and its natural width, at the band's left edge.
        layout.setPlace(kDetail, kChart, QRect(kBandLeft, kBandTop, drawnWidth, height));
        return;
    }
    // Else over the chart, the page's whole width; the chart shrinks by as much.
    const int top = placeBand(layout, parts, kBandLeft, kBandRight - kBandLeft, kBandTop);
    // The chart is stretched across the page's width and takes only the height left between the
    // band and kChartBottom.
    layout.setPlace(kDetail, kChart, QRect(kBandLeft, top, kBandRight - kBandLeft, kChartBottom - top));
}

QStringList groupListFields()
{
    // The row-number column has no field and is skipped, so the result is eleven fields in column
    // order, from Code to N.
    QStringList fields;
    for (const Column &c : columns())
        if (!c.field.isEmpty())
            fields << c.field;
    return fields;
}

ReportLayout groupListLayout()
{
    QList<ReportControl> reportHeader = {
        picture(QStringLiteral("Image4"), QRect(162, 81, 1200, 1140)),
        label(QStringLiteral("Label9"), QRect(1728, 113, 9000, 600), {}, 16, true),
        label(QStringLiteral("Label3"), QRect(1740, 945, 9000, 450), QStringLiteral("گزارش نتيجه  تست شخصيت زپ فرم کوتاه"), 13, true),
    };
    // Entries 1 and 2 are Label9, which gets the clinic's name, and Label3, the fixed heading; the
    // logo keeps the default alignment.
    reportHeader[2].alignment = Qt::AlignHCenter;
    reportHeader[1].alignment = Qt::AlignHCenter;

    QList<ReportControl> pageHeader, detail;
    int right = kListRight;
    for (const Column &c : columns()) {
        // The caption and the field share the column's x and width, so the header cells and the
        // rows line up.
        const QRect cell(right - c.width, 0, c.width, 420);
        ReportControl caption = label(QStringLiteral("Caption_") + QString::fromLatin1(c.control), cell, c.caption, 10, true);
        caption.boxed = true;
        caption.alignment = Qt::AlignHCenter;
        pageHeader << caption;
        ReportControl field;
        field.name = QString::fromLatin1(c.control);
        field.kind = Kind::Field;
        // 420 − 90 = 330, the detail section's height, so a row's boxed cells fill their section.
        field.place = cell.adjusted(0, 0, 0, -90);
        field.field = c.field;
        // A column with an empty field shows the running row number instead of a value.
        field.rowNumber = c.field.isEmpty();
        field.boxed = true;
        field.alignment = Qt::AlignHCenter;
        field.pointSize = 10;
        detail << field;
        right -= c.width;
    }

    ReportControl address = label(QStringLiteral("Label8"), QRect(5400, 120, 5350, 1200), {}, 10);
    address.wrap = true;
    ReportControl contact = label(QStringLiteral("Label15"), QRect(0, 120, 5300, 1200), {}, 10);
    contact.wrap = true;
    // As in the client report, the contact block is left-aligned on the left half and the address
    // is right-aligned on the right half.
    contact.alignment = Qt::AlignLeft;
    const QList<ReportControl> footer = {line(QStringLiteral("Line1"), QPoint(0, 60), QPoint(kListRight, 60)), address,
                                         contact};
    ReportLayout layout(QStringLiteral("DataRPrint"),
                        {{QStringLiteral("Section4"), ReportSection::Kind::ReportHeader, 1560, reportHeader},
                         {QStringLiteral("Section2"), ReportSection::Kind::PageHeader, 420, pageHeader},
                         {QStringLiteral("Section1"), ReportSection::Kind::Detail, 330, detail},
                         {QStringLiteral("Section3"), ReportSection::Kind::PageFooter, 1400, footer}});
    layout.setTitleControl(QStringLiteral("Section4"), QStringLiteral("Label3"));
    return layout;
}

void fillGroupList(ReportLayout &layout, const QList<QStringList> &subjects, const ClinicData &clinic)
{
    // value finds a cell through this field list's order, so each subject row must carry its cells
    // in groupListFields' order.
    layout.setDataSource(groupListFields(), subjects);
    // With printLogo off, the picture is replaced with a null image instead of being left as it
    // was.
    layout.setPicture(QStringLiteral("Section4"), QStringLiteral("Image4"), clinic.printLogo ? clinic.logo : QImage());
    layout.setCaption(QStringLiteral("Section4"), QStringLiteral("Label9"), clinic.name);
    layout.setCaption(QStringLiteral("Section3"), QStringLiteral("Label8"), clinic.address);
    layout.setCaption(QStringLiteral("Section3"), QStringLiteral("Label15"), clinic.contactBlock);
}

} // namespace velmar::ReportLayouts
