// qpdf's handles as std::shared_ptr, without the transition warning.
#define POINTERHOLDER_TRANSITION 4

#include "core/reports/PdfText.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextOption>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

namespace velmar {

namespace {

thread_local PdfTextRuns *t_recording = nullptr;

// Two colours no drawing of ours uses: the fills that open and close a text run.
const QColor kOpens(1, 2, 3);
const QColor kCloses(3, 2, 1);

bool isRightToLeft(QChar c)
{
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}

bool isLeftToRightOrNumber(QChar c)
{
    const QChar::Direction d = c.direction();
    return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN || c.isDigit();
}

// The characters of a right-to-left text in the order its glyphs stand on the page, as a PDF's
// glyphs give them: right to left, but a run of Latin letters or digits (with the separators
// inside it, as in 1403/01/06) left to right. A reader turns this back into the order the text
// was written in; letters keep their base forms and the zero-width non-joiner stays in place.
QString visualOrder(const QString &logical)
{
    if (std::none_of(logical.cbegin(), logical.cend(), isRightToLeft))
        return logical; // drawn left to right as it stands
    QString visual = logical;
    std::reverse(visual.begin(), visual.end());
    const qsizetype n = logical.size();
    for (qsizetype i = 0; i < n;) {
        if (!isLeftToRightOrNumber(logical.at(i))) {
            ++i;
            continue;
        }
        qsizetype last = i;
        qsizetype j = i;
        for (; j < n && !isRightToLeft(logical.at(j)); ++j)
            if (isLeftToRightOrNumber(logical.at(j)))
                last = j;
        // logical [i, last] stands reversed at visual [n-1-last, n-1-i]: back to its own order.
        std::reverse(visual.begin() + (n - 1 - last), visual.begin() + (n - i));
        i = last + 1;
    }
    return visual;
}

void drawMark(QPainter &painter, const QColor &colour)
{
    painter.save();
    painter.resetTransform();
    painter.setClipping(false);
    painter.fillRect(QRectF(-100, -100, 1, 1), colour); // off the page, and removed afterwards
    painter.restore();
}

// The operands of a fill colour line ("r g b scn"), when it is one of the two marks.
std::optional<bool> markColour(const QByteArray &line)
{
    if (!line.endsWith(" scn"))
        return std::nullopt;
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 4)
        return std::nullopt;
    std::array<double, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts.at(parts.size() - 4 + qsizetype(i)).toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    const auto is = [&rgb](const QColor &c) {
        return std::abs(rgb[0] - c.redF()) < 1e-6 && std::abs(rgb[1] - c.greenF()) < 1e-6
               && std::abs(rgb[2] - c.blueF()) < 1e-6;
    };
    if (is(kOpens))
        return true;
    if (is(kCloses))
        return false;
    return std::nullopt;
}

// A PDF text string: UTF-16, big-endian, with its byte order mark, in hexadecimal.
QByteArray pdfTextString(const QString &text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex() + '>';
}

// One page's content as Qt's engine writes it, an operator a line for what concerns us (the
// marks' colour, rectangle and fill; BT and ET): marks removed, each run's text objects in a
// /Span with its string. Reading line by line keeps a list of 10,000 subjects quick.
QByteArray rewriteContent(const QByteArray &content, const QStringList &texts, qsizetype &next)
{
    QByteArray out;
    out.reserve(content.size() + content.size() / 4);
    bool inMark = false;
    bool opening = false;
    bool inRun = false;
    bool firstOfRun = false;
    QString run;
    for (const QByteArray &line : content.split('\n')) {
        if (const std::optional<bool> mark = markColour(line)) {
            inMark = true;
            opening = *mark;
            // What stands before the colour on its line (a colour space) stays.
            const QList<QByteArray> parts = line.split(' ');
            out += parts.mid(0, parts.size() - 4).join(' ') + '\n';
            continue;
        }
        if (inMark && line.endsWith(" re"))
            continue;
        if (inMark && line == "f") {
            inMark = false;
            inRun = opening && next < texts.size();
            if (opening) {
                run = inRun ? texts.at(next) : QString();
                ++next;
                firstOfRun = true;
            }
            continue;
        }
        if (line == "BT" && inRun) {
            // The whole string goes with the run's first text object; the others (the visual
            // pieces of a mixed line, the lines of a wrapped one) give nothing.
            out += "/Span <</ActualText " + pdfTextString(firstOfRun ? run : QString()) + ">> BDC\n";
            firstOfRun = false;
        }
        out += line + '\n';
        if (line == "ET" && inRun)
            out += "EMC\n";
    }
    out.chop(1); // the split added one line break at the end
    return out;
}

} // namespace

PdfTextRuns::PdfTextRuns()
    : m_outer(std::exchange(t_recording, this))
{
}

PdfTextRuns::~PdfTextRuns()
{
    t_recording = m_outer;
}

void drawTextRun(QPainter &painter, const QRectF &box, const QString &text, const QTextOption &option)
{
    PdfTextRuns *recording = t_recording;
    const bool marked = recording && !text.isEmpty() && painter.paintEngine()
                        && painter.paintEngine()->type() == QPaintEngine::Pdf;
    if (marked) {
        recording->m_texts << visualOrder(text);
        drawMark(painter, kOpens);
    }
    painter.drawText(box, text, option);
    if (marked)
        drawMark(painter, kCloses);
}

bool PdfTextRuns::addActualText(QByteArray &pdf, QString *error) const
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("report", pdf.constData(), std::size_t(pdf.size()));
        qsizetype next = 0;
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(document).getAllPages()) {
            QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
            if (!contents.isStream())
                continue; // Qt writes one content stream a page
            const std::shared_ptr<Buffer> data = contents.getStreamData();
            const QByteArray rewritten = rewriteContent(
                QByteArray::fromRawData(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize())),
                m_texts, next);
            contents.replaceStreamData(rewritten.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
        if (next != m_texts.size()) {
            *error = QStringLiteral("%1 of %2 text runs found in the PDF").arg(next).arg(m_texts.size());
            return false;
        }
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.setDeterministicID(true);
        writer.setCompressStreams(true);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        pdf = QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace velmar
