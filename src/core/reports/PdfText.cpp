// qpdf's handles as std::shared_ptr, without the transition warning.
#define POINTERHOLDER_TRANSITION 4

#include "core/reports/PdfText.h"

#include "core/store/SafeFile.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>
#include <QThreadPool>

#include <libdeflate.h>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmar {

namespace {

bool isRightToLeft(QChar c)
{
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}

bool isLeftToRightOrNumber(QChar c)
{
    const QChar::Direction d = c.direction();
    return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN || c.isDigit();
}

// Appends the characters of a right-to-left text in the order its glyphs stand on the page, as
// a PDF's glyphs give them: right to left, but a run of Latin letters or digits (with the
// separators inside it, as in 1403/01/06) left to right. A reader turns this back into the
// order the text was written in; letters keep their base forms and the zero-width non-joiner
// stays in place.
void appendVisualOrder(QString &to, QStringView logical)
{
    const qsizetype from = to.size();
    to += logical;
    if (std::none_of(logical.cbegin(), logical.cend(), isRightToLeft))
        return; // drawn left to right as it stands
    const auto visual = to.begin() + from;
    std::reverse(visual, to.end());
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
        std::reverse(visual + (n - 1 - last), visual + (n - i));
        i = last + 1;
    }
}

// The strings of the runs drawn into one PDF, one after the other in visual order, and where
// each page's runs begin: some bytes a run, whatever the length of the list.
class TextRuns
{
public:
    quint32 add(QStringView logical)
    {
        appendVisualOrder(m_texts, logical);
        m_ends.push_back(quint32(m_texts.size()));
        return count() - 1;
    }
    void pageBegins() { m_pageStarts.push_back(count()); }

    quint32 count() const { return quint32(m_ends.size()); }
    QStringView text(quint32 run) const
    {
        const quint32 from = run == 0 ? 0 : m_ends[run - 1];
        return QStringView(m_texts).sliced(from, m_ends[run] - from);
    }
    const std::vector<quint32> &pageStarts() const { return m_pageStarts; }

private:
    QString m_texts;
    std::vector<quint32> m_ends;
    std::vector<quint32> m_pageStarts{0};
};

thread_local TextRuns *t_recording = nullptr;

// A run's number lives in the low six bits of the blue 16-bit channel of its colour: moved by
// at most 63/65535, less than a quarter of a step of 8-bit colour, so it draws as the same
// colour. Tag 0 is no run's (black text drawn otherwise reads as it is). The tags go round: a
// page's runs are found in the order they were drawn, each the next whose tag it carries; only
// 63 runs in a row that draw nothing (an empty text draws nothing and takes no tag) would
// lose the count. One channel of few digits keeps what Qt's engine and this pass compress
// almost as small and quick as the text without the numbers.
constexpr quint32 kTagMask = 0x3F;
constexpr quint32 kTags = kTagMask;

quint16 withTag(quint16 channel, quint32 tag)
{
    const quint32 up = (tag - channel) & kTagMask;
    if (channel + up <= 0xFFFF)
        return quint16(channel + up);
    return quint16(channel - ((channel - tag) & kTagMask));
}

QColor numbered(const QColor &colour, quint32 run)
{
    const QRgba64 c = colour.rgba64();
    return QColor::fromRgba64(c.red(), c.green(), withTag(c.blue(), 1 + run % kTags), c.alpha());
}

// While it lives, a PDF being written draws in the pen's colour numbered for a new run of text.
class RunPen
{
public:
    RunPen(QPainter &painter, QStringView text)
        : m_painter(painter)
    {
        TextRuns *runs = t_recording;
        if (!runs || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Pdf)
            return;
        const QPen pen = painter.pen();
        if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern)
            return; // not drawn, or not in one colour
        m_pen = pen;
        QPen run = pen;
        run.setColor(numbered(pen.color(), runs->add(text)));
        painter.setPen(run);
    }
    ~RunPen()
    {
        if (m_pen)
            m_painter.setPen(*m_pen);
    }
    RunPen(const RunPen &) = delete;
    RunPen &operator=(const RunPen &) = delete;

private:
    QPainter &m_painter;
    std::optional<QPen> m_pen;
};

// A colour component as Qt's engine writes it ("0", "1", "0.545098039"), in 16-bit steps.
std::optional<quint32> sixteenBit(std::string_view number)
{
    double value = 0;
    double scale = 1;
    bool fraction = false;
    for (const char c : number) {
        if (c == '.' && !fraction) {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (fraction)
                scale *= 10;
        } else {
            return std::nullopt;
        }
    }
    value /= scale;
    if (number.empty() || value > 1)
        return std::nullopt;
    return quint32(std::lround(value * 65535));
}

// A colour line ("… r g b scn", or SCN for strokes) that sets the colour of one of the page's
// runs from the run from on (up to last): which run, the colour in 8-bit steps (as drawn), and
// where its numbers begin.
struct RunColour {
    quint32 run;
    std::array<int, 3> rgb;
    std::size_t numbers;
};

std::optional<RunColour> runColour(std::string_view line, quint32 from, quint32 last)
{
    RunColour found{};
    std::array<quint32, 3> channels{};
    std::size_t end = line.size() - 4; // before " scn"
    for (int channel = 2; channel >= 0; --channel) {
        const std::size_t space = end == 0 ? std::string_view::npos : line.rfind(' ', end - 1);
        const std::size_t start = space == std::string_view::npos ? 0 : space + 1;
        if (start == 0 && channel > 0)
            return std::nullopt;
        const std::optional<quint32> value = sixteenBit(line.substr(start, end - start));
        if (!value)
            return std::nullopt;
        channels[std::size_t(channel)] = *value;
        found.rgb[std::size_t(channel)] = int(std::lround(*value / 257.0));
        found.numbers = start;
        end = space;
    }
    const quint32 tag = channels[2] & kTagMask;
    if (tag == 0)
        return std::nullopt;
    found.run = from + (tag - 1 + kTags - from % kTags) % kTags;
    if (found.run >= last)
        return std::nullopt;
    return found;
}

// An 8-bit colour step as Qt's engine writes it: nine decimals, truncated.
void appendStep(std::string &out, int step)
{
    if (step == 0 || step == 255) {
        out += step == 0 ? '0' : '1';
        return;
    }
    std::array<char, 16> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), step * 1000000000LL / 255);
    out += "0.";
    out.append(std::size_t(9 - (written.ptr - digits.data())), '0');
    out.append(digits.data(), written.ptr);
}

// A marked-content span whose text is the string, as UTF-16, big-endian, with its byte order mark.
void openSpan(std::string &out, QStringView text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "/Span <</ActualText <FEFF";
    for (const QChar c : text)
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(c.unicode() >> shift) & 0xF];
    out += ">>> BDC\n";
}

// One page's content as Qt's engine writes it, an operator a line for what concerns us (BT, ET
// and the colours each text object sets before its BT), with each run's text objects in a
// /Span: the first with the run's string, the others (the visual pieces of a mixed line, the
// lines of a wrapped text) with none. The runs' colours are written back in 8-bit steps, as
// they were given and are drawn.
void rewriteContent(std::string_view content, const TextRuns &runs, quint32 first, quint32 last, std::string &out)
{
    out.clear();
    out.reserve(content.size() + content.size() / 4);
    std::optional<quint32> fill;
    std::optional<quint32> given;
    bool inSpan = false;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = std::min(content.find('\n', at), content.size());
        const std::string_view line = content.substr(at, end - at);
        at = end + 1;
        const bool fills = line.ends_with(" scn");
        if (fills || line.ends_with(" SCN")) {
            const std::optional<RunColour> colour = runColour(line, given.value_or(first), last);
            if (fills)
                fill = colour ? std::optional(colour->run) : std::nullopt;
            if (colour) {
                out += line.substr(0, colour->numbers);
                for (const int step : colour->rgb) {
                    appendStep(out, step);
                    out += ' ';
                }
                out += line.substr(line.size() - 3);
                out += '\n';
                continue;
            }
        } else if (line == "BT" && fill && (!given || *fill >= *given)) {
            openSpan(out, fill == given ? QStringView() : runs.text(*fill));
            given = fill;
            inSpan = true;
        }
        out += line;
        out += '\n';
        if (inSpan && line == "ET") {
            out += "EMC\n";
            inSpan = false;
        }
    }
}

// qpdf's output into a device.
class DevicePipeline final : public Pipeline
{
public:
    explicit DevicePipeline(QIODevice &device)
        : Pipeline("PDF file", nullptr)
        , m_device(device)
    {
    }
    void write(unsigned char const *data, std::size_t size) override
    {
        m_device.write(reinterpret_cast<const char *>(data), qint64(size)); // a failure sticks (SafeFile)
    }
    void finish() override {}

private:
    QIODevice &m_device;
};

// A page's content from Qt's compressed stream (zlib's format, as PDF's /FlateDecode).
void inflate(const std::string_view compressed, std::string &content)
{
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater)
        throw std::bad_alloc();
    content.resize(std::max(content.capacity(), compressed.size() * 16 + 65536)); // packed some 20 to 1
    for (;;) {
        std::size_t size = 0;
        switch (libdeflate_zlib_decompress(inflater.get(), compressed.data(), compressed.size(), content.data(),
                                           content.size(), &size)) {
        case LIBDEFLATE_SUCCESS:
            content.resize(size);
            return;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            content.resize(content.size() * 2);
            break;
        default:
            throw std::runtime_error("a page's content cannot be read");
        }
    }
}

// The page's content compressed again, as zlib's sixth level packs it, in fewer instructions.
std::string deflate(const std::string_view content, std::string &room)
{
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> deflater(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    if (!deflater)
        throw std::bad_alloc();
    room.resize(std::max(room.capacity(), libdeflate_zlib_compress_bound(deflater.get(), content.size())));
    const std::size_t size =
        libdeflate_zlib_compress(deflater.get(), content.data(), content.size(), room.data(), room.size());
    return room.substr(0, size);
}

// The pages' content streams as qpdf's writer asks for them, each rewritten with its runs'
// strings and compressed again. The pages after the one asked for are rewritten meanwhile on a
// few threads of a pool of their own (qpdf's objects stay on this one): the page work, most of
// it compression, spreads over the processor's cores, and only those pages are held in memory.
class PageContents
{
public:
    explicit PageContents(const TextRuns &runs)
        : m_runs(runs)
        , m_ahead(std::clamp(QThread::idealThreadCount(), 1, 4))
    {
        m_pool.setMaxThreadCount(m_ahead);
    }

    // A page whose content stream (as Qt's engine compresses it) carries the runs [first, last).
    std::size_t add(const QPDFObjectHandle &contents, quint32 first, quint32 last)
    {
        m_pages.push_back({contents, first, last});
        return m_pages.size() - 1;
    }

    std::string take(std::size_t page)
    {
        start(page);
        for (std::size_t next = page + 1; next < m_pages.size() && m_pending.size() <= std::size_t(m_ahead); ++next)
            start(next);
        std::future<std::string> done = std::move(m_pending.at(page));
        m_pending.erase(page);
        return done.get();
    }

private:
    struct Page {
        QPDFObjectHandle contents;
        quint32 first;
        quint32 last;
    };

    void start(std::size_t page)
    {
        if (m_pending.contains(page))
            return;
        Page &p = m_pages.at(page);
        auto work = std::make_shared<std::packaged_task<std::string()>>(
            [raw = p.contents.getRawStreamData(), first = p.first, last = p.last, &runs = m_runs] {
                // A pool thread's buffers serve each page it takes: memory is touched once.
                thread_local std::string content;
                thread_local std::string rewritten;
                thread_local std::string room;
                inflate(std::string_view(reinterpret_cast<const char *>(raw->getBuffer()), raw->getSize()), content);
                rewriteContent(content, runs, first, last, rewritten);
                return deflate(rewritten, room);
            });
        m_pending.emplace(page, work->get_future());
        m_pool.start([work] { (*work)(); });
    }

    const TextRuns &m_runs;
    const int m_ahead;
    std::vector<Page> m_pages;
    std::map<std::size_t, std::future<std::string>> m_pending;
    QThreadPool m_pool; // last: done with its work before the rest goes
};

// The PDF as QPdfWriter wrote it (at painted), given to out with the runs' strings, a page at a
// time: each page's content is read, rewritten and compressed only as qpdf writes it.
bool addActualText(const QString &painted, const TextRuns &runs, QIODevice &out, QString *error)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.setAttemptRecovery(false);
        document.processFile(QFile::encodeName(painted).constData());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        const std::vector<quint32> &starts = runs.pageStarts();
        if (pages.size() != starts.size()) {
            *error = QStringLiteral("%1 pages painted, %2 in the PDF").arg(starts.size()).arg(pages.size());
            return false;
        }
        PageContents contents(runs);
        for (std::size_t page = 0; page < pages.size(); ++page) {
            const quint32 first = starts[page];
            const quint32 last = page + 1 < starts.size() ? starts[page + 1] : runs.count();
            QPDFObjectHandle stream = pages[page].getObjectHandle().getKey("/Contents");
            if (first == last || !stream.isStream())
                continue; // no text, or not as Qt writes a page (one content stream)
            QPDFObjectHandle dictionary = stream.getDict();
            if (!dictionary.getKey("/Filter").isNameAndEquals("/FlateDecode") || dictionary.hasKey("/DecodeParms"))
                throw std::runtime_error("a page's content is not compressed as Qt's engine compresses it");
            const std::size_t index = contents.add(stream.copyStream(), first, last);
            stream.replaceStreamData(
                [&contents, index](Pipeline *sink) {
                    const std::string data = contents.take(index);
                    sink->write(reinterpret_cast<const unsigned char *>(data.data()), data.size());
                    sink->finish();
                },
                QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        }
        DevicePipeline pipeline(out);
        QPDFWriter writer(document);
        writer.setOutputPipeline(&pipeline);
        writer.setDeterministicID(true);
        writer.setDecodeLevel(qpdf_dl_none); // every stream goes through as compressed
        writer.setCompressStreams(true);
        writer.write();
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

// QPdfWriter that tells the runs where each page begins.
class PagingPdfWriter final : public QPdfWriter
{
public:
    PagingPdfWriter(QIODevice *device, TextRuns &runs)
        : QPdfWriter(device)
        , m_runs(runs)
    {
    }
    bool newPage() override
    {
        if (!QPdfWriter::newPage())
            return false;
        m_runs.pageBegins();
        return true;
    }

private:
    TextRuns &m_runs;
};

// Qt's PDF, with every run drawn into it, in the file at path.
bool paintPdf(const QString &path, TextRuns &runs,
              const std::function<bool(QPdfWriter &, QString *error)> &paint, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    TextRuns *outer = std::exchange(t_recording, &runs);
    bool painted = false;
    {
        PagingPdfWriter pdf(&file, runs);
        painted = paint(pdf, error);
    }
    t_recording = outer;
    if (!painted)
        return false;
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// An empty text draws nothing, and takes no run's number.
void drawTextRun(QPainter &painter, const QRectF &box, const QString &text, const QTextOption &option)
{
    std::optional<RunPen> pen;
    if (!text.isEmpty())
        pen.emplace(painter, text);
    painter.drawText(box, text, option);
}

void drawTextRun(QPainter &painter, const QTextLayout &layout, int line, const QPointF &position)
{
    const QTextLine drawn = layout.lineAt(line);
    const QString whole = layout.text();
    QStringView text = QStringView(whole).sliced(drawn.textStart(), drawn.textLength());
    std::optional<RunPen> pen;
    if (!text.isEmpty()) {
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1); // the space or line separator it breaks at: a reader breaks the line itself
        pen.emplace(painter, text);
    }
    drawn.draw(&painter, position);
}

bool writeTextPdf(const QString &path, const std::function<bool(QPdfWriter &, QString *error)> &paint, QString *error)
{
    TemporaryFile painted;
    if (!painted.create(path, error))
        return false;
    TextRuns runs;
    if (!paintPdf(painted.path(), runs, paint, error))
        return false;

    SafeFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    if (!addActualText(painted.path(), runs, file, error))
        return false;
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velmar
