/*
 * Turns a report layout into a page plan and paints each page in twips on any QPainter. The
 * constructor splits the data rows into pages from the section heights. Without a data source, it
 * also breaks the detail's running label into lines and adds pages for the lines that overflow.
 * m_pages and m_lineTops hold that plan, and paintPage, being const, only reads it. pages()
 * renders every page to an image at a chosen resolution, and writeReportPdf hands a renderer to
 * the PDF writer it inherits.
 */
#include "core/reports/ReportRenderer.h"

#include "base/LeadingNumber.h"
#include "core/reports/PdfText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace velmar {

namespace {

// There are 1440 twips and 72 points to the inch, so a point is 20 twips and a 12 pt font is 240
// units tall.
constexpr int kTwipsPerPoint = 20;
constexpr int kTextPadding = 45; // twips either side of a label's or field's text

void scaleToTwips(QPainter &painter, const QPaintDevice &device)
{
    // One painter unit becomes one twip at the device's resolution. At 96 dpi the factor is 96 /
    // 1440, so the page's 11906 twips come to about 794 pixels.
    painter.scale(device.logicalDpiX() / 1440.0, device.logicalDpiY() / 1440.0);
}

} // namespace

QFont reportFont(const ReportControl &control)
{
    QFont font(QStringLiteral("B Nazanin"));
    // A pixel size rather than a point size, because after scaleToTwips a pixel is a twip. A 10.5
    // pt control gets 210, with qRound keeping fractional sizes.
    font.setPixelSize(qRound(control.pointSize * kTwipsPerPoint));
    font.setBold(control.bold);
    return font;
}

QRect reportTextArea(const QRect &place)
{
    // Only the sides are padded and the text keeps the place's full height. Measuring and painting
    // both come through here, so they agree on the width.
    return place.adjusted(kTextPadding, 0, -kTextPadding, 0);
}

namespace {

constexpr int kBoxInset = 75; // twips between a boxed text's rule and its lines

// Where a label's or field's text goes within the place it is drawn at.
QRect textAreaOf(const ReportControl &control, const QRect &at)
{
    const QRect area = reportTextArea(at);
    // The box inset applies only to text that is both boxed and wrapped, 75 twips on every side. A
    // boxed single line keeps only the side padding.
    return control.boxed && control.wrap ? area.adjusted(kBoxInset, kBoxInset, -kBoxInset, -kBoxInset) : area;
}

} // namespace

int wrappedControlHeight(const ReportControl &control, const QString &text)
{
    // Measured a little narrower than drawn: a device whose glyphs come out wider still has room.
    constexpr int kSlack = 150;
    const QRect area = textAreaOf(control, control.place);
    // The rectangle's near-unbounded height keeps every wrapped line in the measured height.
    const int lines = QFontMetrics(reportFont(control))
                          .boundingRect(QRect(0, 0, area.width() - kSlack, 1 << 20), Qt::TextWordWrap, text)
                          .height();
    // Adds back what the insets take from the place. Example: a boxed wrapped place 1000 tall has
    // an 850-tall text area, so text that wraps to 600 needs 600 + 150 = 750.
    return lines + control.place.height() - area.height();
}

ReportRenderer::ReportRenderer(const ReportLayout &layout)
    : m_layout(layout)
{
    const auto height = [this](ReportSection::Kind kind) {
        const ReportSection *s = section(kind);
        return s ? s->height : 0;
    };
    const ReportSection *detail = section(ReportSection::Kind::Detail);
    // At least 1, so a detail of height zero cannot divide by zero below.
    const int rowHeight = detail ? qMax(detail->height, 1) : 1;
    // Without a data source the detail prints once, as one row; an empty data source gives zero
    // rows and one page of headers and footer.
    const int rows = m_layout.hasDataSource() ? int(m_layout.rows().size()) : 1;
    // The room between the margins that is left after the page header and footer, which stand on
    // every page.
    const int body = kPageHeight - 2 * kMargin - height(ReportSection::Kind::PageHeader)
                     - height(ReportSection::Kind::PageFooter);
    int row = 0;
    do { // one page at least: an empty list still prints its headers and footer
        // Only the first page also gives room to the report header.
        const int room = body - (m_pages.isEmpty() ? height(ReportSection::Kind::ReportHeader) : 0);
        // At least one row a page, so a row taller than the room still advances the loop. Example:
        // a room of 15000 and rows 300 tall give 50 a page, so 120 rows go 50, 50, 20.
        const int fits = qMax(1, room / rowHeight);
        const int count = qMin(fits, rows - row);
        m_pages.append({row, count, 0, 0});
        row += count;
    } while (row < rows);
    // bodyTop is just under the page header; layOutRunningText adds the report header's height
    // itself.
    if (!m_layout.hasDataSource() && detail) {
        const int bodyTop = kMargin + height(ReportSection::Kind::PageHeader);
        layOutRunningText(bodyTop, kPageHeight - kMargin - height(ReportSection::Kind::PageFooter));
    }
}

namespace {

QTextOption runningOption(const ReportControl &c)
{
    // AlignAbsolute keeps left and right as given rather than mirrored by the page's right-to-left
    // direction. The text's direction is taken from the text.
    QTextOption option(c.alignment | Qt::AlignAbsolute);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::WordWrap);
    return option;
}

// A text's line breaks (CR LF, CR or LF) as the line separators a text layout breaks at.
QString lineSeparated(QString text)
{
    // Pairs first: replacing lone CR or LF first would turn each CR LF into two separators and an
    // extra empty line.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// The control's text broken into lines at its width; positions are left to the caller.
void breakIntoLines(QTextLayout &layout, const ReportControl &c)
{
    layout.setFont(reportFont(c));
    layout.setTextOption(runningOption(c));
    layout.beginLayout();
    // Every call uses the same font, option and width, so layOutRunningText and paintRunningLines
    // get identical breaks and line indices.
    const qreal width = reportTextArea(c.place).width();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
}

} // namespace

void ReportRenderer::layOutRunningText(int bodyTop, int bodyBottom)
{
    const ReportSection *detail = section(ReportSection::Kind::Detail);
    // If several visible running labels exist, the last one wins. With none, m_running stays null
    // and the pages stay as they are.
    for (const ReportControl &c : detail->controls)
        if (c.runsOn && c.visible && c.kind == ReportControl::Kind::Label)
            m_running = &c;
    if (!m_running)
        return;
    QTextLayout layout(lineSeparated(m_running->caption));
    breakIntoLines(layout, *m_running);
    // Lines go down the first page to the footer, then on to pages of their own.
    const ReportSection *header = section(ReportSection::Kind::ReportHeader);
    // The first page's lines start at the label's top within the detail, which sits under the page
    // header and the report header. room is what is left down to the footer's top.
    int room = bodyBottom - (bodyTop + (header ? header->height : 0) + m_running->place.top());
    Page *page = &m_pages.first();
    qreal y = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const qreal h = layout.lineAt(i).height();
        // A line that does not fit starts a new page only once the current page holds a line. A
        // line taller than the room therefore still lands on a page, and the loop ends.
        if (y + h > room && page->lineCount > 0) {
            // A page of running text only: no detail rows, and its lines start at index i.
            m_pages.append({0, 0, i, 0});
            page = &m_pages.last();
            // Later pages have the whole body, less the continuation header when the layout has
            // one.
            room = bodyBottom - bodyTop - (m_layout.continuationHeader().isEmpty() ? 0 : kContinuationHeight);
            y = 0;
        }
        // Tops count from the first line on the current page, so the line that opens a new page
        // gets top 0.
        m_lineTops << qRound(y);
        y += h;
        ++page->lineCount;
    }
}

void ReportRenderer::paintRunningLines(QPainter &painter, QPoint at, const Page &page) const
{
    // Broken again exactly as in layOutRunningText, so line i here is the line the stored tops and
    // page ranges refer to.
    QTextLayout layout(lineSeparated(m_running->caption));
    breakIntoLines(layout, *m_running);
    painter.setPen(Qt::black);
    // Shifted right by the text padding, as any label's text is; the top stays at.
    const QPoint origin = at + QPoint(reportTextArea(m_running->place).left() - m_running->place.left(), 0);
    // Subtracting the line's own y leaves m_lineTops alone deciding where each line stands.
    for (int i = page.firstLine; i < page.firstLine + page.lineCount && i < layout.lineCount(); ++i)
        drawTextRun(painter, layout, i, QPointF(origin.x(), origin.y() + m_lineTops.at(i) - layout.lineAt(i).y()));
}

QString ReportRenderer::continuationLine(int page) const
{
    // Empty for the first page, an out-of-range index, any page with detail rows, a report without
    // running text, or a layout without header text.
    if (page <= 0 || page >= pageCount() || m_pages.at(page).rowCount > 0 || !m_running
        || m_layout.continuationHeader().isEmpty())
        return {};
    // Pages are numbered from 1, so index 1 of a three-page report reads 2 of 3, both in
    // persianNumber's digits.
    return m_layout.continuationHeader()
           + QStringLiteral("  -  صفحه %1 از %2").arg(persianNumber(page + 1), persianNumber(pageCount()));
}

const ReportSection *ReportRenderer::section(ReportSection::Kind kind) const
{
    // The first section of the kind, or null; callers count an absent section as height 0.
    for (const ReportSection &s : m_layout.sections())
        if (s.kind == kind)
            return &s;
    return nullptr;
}

void ReportRenderer::paintSection(QPainter &painter, const ReportSection &s, int top, int row, const Page &page) const
{
    for (const ReportControl &c : s.controls) {
        if (!c.visible)
            continue;
        // Places are relative to their section; the left margin and the section's top turn them
        // into page coordinates.
        const QRect at = c.place.translated(kMargin, top);
        // The running label is not clipped to its place: this page's lines start at its top-left
        // and may pass its bottom.
        if (&c == m_running) {
            paintRunningLines(painter, at.topLeft(), page);
            continue;
        }
        switch (c.kind) {
        case ReportControl::Kind::Line:
            // A 15-twip pen from the top-left to the bottom-right corner, so a place of height
            // zero gives a horizontal rule.
            painter.setPen(QPen(Qt::black, 15));
            painter.drawLine(at.topLeft(), at.bottomRight());
            break;
        case ReportControl::Kind::Picture:
            // A drawing callback goes before a picture. It is scaled uniformly to fit and then
            // centred: a 400 by 400 drawing in a 2000 by 1000 place scales by 2.5 and starts 500
            // in from the left.
            if (c.drawing && !c.drawingSize.isEmpty()) {
                const qreal scale = qMin(qreal(at.width()) / c.drawingSize.width(), qreal(at.height()) / c.drawingSize.height());
                const QSizeF drawn = QSizeF(c.drawingSize) * scale;
                // save and restore keep the translation and scale from reaching the controls drawn
                // after it.
                painter.save();
                painter.translate(at.left() + (at.width() - drawn.width()) / 2, at.top() + (at.height() - drawn.height()) / 2);
                painter.scale(scale, scale);
                c.drawing(painter);
                painter.restore();
            } else if (!c.picture.isNull()) {
                // A plain image is stretched to the place without keeping its aspect.
                painter.drawImage(at, c.picture);
            }
            break;
        case ReportControl::Kind::Label:
        case ReportControl::Kind::Field: {
            // A row-number field shows the row counted from 1; any other field reads the row's
            // value for its field name.
            const QString text = c.kind == ReportControl::Kind::Label ? c.caption
                                 : c.rowNumber                        ? QString::number(row + 1)
                                                                      : m_layout.value(row, c.field);
            // The rule goes on the place itself, outside the text area and its insets.
            if (c.boxed) {
                painter.setPen(QPen(c.ink, c.rule));
                painter.drawRect(at);
            }
            painter.setPen(c.ink);
            // Set only when it changes: the painter keeps its font's engines, which a font set
            // anew looks up again (a list's cells share one font).
            if (const QFont font = reportFont(c); painter.font() != font)
                painter.setFont(font);
            QTextOption option(c.alignment | Qt::AlignAbsolute);
            option.setTextDirection(Qt::LayoutDirectionAuto); // Persian right to left, an e-mail left to right
            option.setWrapMode(c.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
            const QRect inner = textAreaOf(c, at);
            // Single lines are centred vertically; wrapped text keeps only the alignment it was
            // given.
            if (!c.wrap)
                option.setAlignment(c.alignment | Qt::AlignAbsolute | Qt::AlignVCenter);
            drawTextRun(painter, inner, text, option);
            break;
        }
        }
    }
}

void ReportRenderer::paintPage(QPainter &painter, int page) const
{
    painter.setLayoutDirection(Qt::RightToLeft);
    const Page &p = m_pages.at(page);
    int top = kMargin;
    // The report header opens only the first page. The page header follows it there and opens
    // every other page.
    if (page == 0) {
        if (const ReportSection *header = section(ReportSection::Kind::ReportHeader)) {
            paintSection(painter, *header, top, 0, p);
            top += header->height;
        }
    }
    if (const ReportSection *header = section(ReportSection::Kind::PageHeader)) {
        paintSection(painter, *header, top, 0, p);
        top += header->height;
    }
    if (const ReportSection *detail = section(ReportSection::Kind::Detail)) {
        // Rows stack at the detail's height; on a page of running text only, the range is empty.
        for (int r = p.firstRow; r < p.firstRow + p.rowCount; ++r) {
            paintSection(painter, *detail, top, r, p);
            top += detail->height;
        }
    }
    // On the first page the running label is drawn through paintSection with the detail; later
    // pages have no rows and draw it here.
    if (page > 0 && p.rowCount == 0 && m_running) { // a page of running text only
        if (const QString line = continuationLine(page); !line.isEmpty()) {
            ReportControl header;
            header.pointSize = m_running->pointSize;
            header.bold = true;
            painter.setPen(Qt::black);
            painter.setFont(reportFont(header));
            QTextOption option(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            option.setTextDirection(Qt::RightToLeft);
            // Spans the running label's width and is 120 twips shorter than the reserved height,
            // which leaves room under its rule.
            const QRect box(kMargin + m_running->place.left(), top, m_running->place.width(), kContinuationHeight - 120);
            drawTextRun(painter, reportTextArea(box), line, option);
            painter.setPen(QPen(Qt::black, 10));
            painter.drawLine(box.bottomLeft(), box.bottomRight());
            top += kContinuationHeight;
        }
        // The lines start under the continuation header, or at the body's top when there is none.
        paintRunningLines(painter, QPoint(kMargin + m_running->place.left(), top), p);
    }
    // The footer is anchored to the bottom margin, however much of the body the content used.
    if (const ReportSection *footer = section(ReportSection::Kind::PageFooter))
        paintSection(painter, *footer, kPageHeight - kMargin - footer->height, 0, p);
}

QString ReportRenderer::title() const
{
    return m_layout.title();
}

QString ReportRenderer::fileName() const
{
    // An empty file name falls back to the title.
    return m_layout.fileName().isEmpty() ? title() : m_layout.fileName();
}

QList<QImage> ReportRenderer::pages(int dotsPerInch) const
{
    QList<QImage> images;
    // Pixel size by integer division: at 150 dpi the page's twips give 1240 by 1753 pixels.
    const QSize size(kPageWidth * dotsPerInch / 1440, kPageHeight * dotsPerInch / 1440);
    for (int page = 0; page < pageCount(); ++page) {
        QImage image(size, QImage::Format_RGB32);
        // Set before painting, because scaleToTwips reads the image's logical dpi, which comes
        // from these values. 150 dpi is 5906 dots a metre.
        image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
        // A new image's pixels are undefined, so each page is cleared to white first.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scaleToTwips(painter, image);
        paintPage(painter, page);
        images << image;
    }
    return images;
}

bool writeReportPdf(const ReportLayout &layout, const QString &path, QString *error)
{
    // A renderer built just for this call; writePdf comes from PagedReport.
    return ReportRenderer(layout).writePdf(path, error);
}

} // namespace velmar
