// .xls: the binary workbook of older spreadsheet programs. FreeXL reads it in a process of its
// own (velmar-xls-reader, XlsReaderChild.cpp), under limits, so that a fault of the library on a
// hostile file ends that process and the file is refused. The file is opened here, once, and
// each run of the reader reads that same open file.

#include "base/LeadingNumber.h"
#include "core/capture/WorkbookFormats.h"
#include "core/capture/XlsReaderLimits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>

namespace velmar {

namespace {

// Beside the running program (the build, velmar-cli-full), else where the package puts it.
QString readerPath()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    QString beside = folder.filePath(QStringLiteral("velmar-xls-reader"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(folder.filePath(QStringLiteral(VELMAR_XLS_READER_FROM_BIN)));
}

struct Record {
    char kind = 0;
    qint64 row = 0;
    qint64 column = 0;
    QByteArray data;
};

// The reader's output as records; nothing when it is not whole (no end record) or malformed.
std::optional<QList<Record>> parseRecords(const QByteArray &output)
{
    QList<Record> records;
    qsizetype at = 0;
    while (at < output.size()) {
        const qsizetype end = output.indexOf('\n', at);
        if (end < 0 || end - at > 64)
            return std::nullopt;
        const QList<QByteArray> head = output.mid(at, end - at).split(' ');
        bool ok[3] = {};
        if (head.size() != 4 || head.at(0).size() != 1)
            return std::nullopt;
        Record record{head.at(0).at(0), head.at(1).toLongLong(&ok[0]), head.at(2).toLongLong(&ok[1]), {}};
        const qint64 length = head.at(3).toLongLong(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2] || length < 0 || length > output.size() - (end + 1))
            return std::nullopt;
        record.data = output.mid(end + 1, length);
        at = end + 1 + length;
        if (record.kind == 'z')
            return at == output.size() ? std::optional(records) : std::nullopt;
        records << record;
    }
    return std::nullopt;
}

// Runs the reader on the open workbook (with a sheet index, its cells; without, the sheet
// names) and waits, within the wall-clock limit, for its whole output. The reader gets the
// descriptor, never the path: it opens no file of its own.
std::optional<QList<Record>> runReader(const QFile &workbook, const QStringList &more, QString *error)
{
    const int fd = workbook.handle();
    QProcess reader;
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.setStandardInputFile(QProcess::nullDevice());
    // Kept across the reader's exec only, in the child: the program's other children never see it.
    reader.setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
    reader.start(readerPath(), QStringList{QString::number(fd)} + more);
    if (!reader.waitForStarted(XlsReaderLimits::kWallSeconds * 1000)) {
        *error = QStringLiteral("the .xls reader cannot be started: %1").arg(reader.errorString());
        return std::nullopt;
    }
    reader.closeWriteChannel();
    const QDeadlineTimer deadline(qint64(XlsReaderLimits::kWallSeconds) * 1000);
    QByteArray output;
    QByteArray messages;
    bool overran = false;
    while (reader.state() != QProcess::NotRunning) {
        if (deadline.hasExpired() || output.size() > XlsReaderLimits::kOutputBytes) {
            overran = true;
            reader.kill();
            reader.waitForFinished(-1);
            break;
        }
        reader.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        output += reader.readAllStandardOutput();
        messages += reader.readAllStandardError().left(4096 - messages.size());
    }
    output += reader.readAllStandardOutput();
    messages += reader.readAllStandardError().left(4096 - messages.size());
    if (overran || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        *error = overran ? QStringLiteral("the .xls reader took too long or gave too much")
                         : QStringLiteral("the .xls reader ended abnormally (%1 %2)")
                               .arg(reader.exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                                               : QStringLiteral("status"))
                               .arg(reader.exitCode());
        if (!messages.isEmpty())
            *error += u'\n' + QString::fromUtf8(messages).trimmed();
        return std::nullopt;
    }
    auto records = parseRecords(output);
    if (!records) {
        *error = QStringLiteral("the .xls reader's output is not whole");
        return std::nullopt;
    }
    for (const Record &record : *records)
        if (record.kind == 'e') {
            *error = QString::fromUtf8(record.data);
            return std::nullopt;
        }
    return records;
}

class XlsWorkbook final : public Workbook
{
public:
    explicit XlsWorkbook(std::unique_ptr<QFile> file)
        : m_file(std::move(file))
    {
    }
    bool load(QString *error);
    QStringList sheetNames() const override { return m_names; }
    std::optional<Worksheet> sheet(const QString &name, QString *error) override;

private:
    std::unique_ptr<QFile> m_file;
    QStringList m_names;
};

bool XlsWorkbook::load(QString *error)
{
    const auto records = runReader(*m_file, {}, error);
    if (!records)
        return false;
    for (const Record &record : *records) {
        if (record.kind != 'n' || m_names.size() >= WorkbookLimits::kSheets) {
            *error = QStringLiteral("the .xls reader's output is not whole");
            return false;
        }
        m_names << QString::fromUtf8(record.data);
    }
    return true;
}

std::optional<Worksheet> XlsWorkbook::sheet(const QString &name, QString *error)
{
    const qsizetype index = sheetIndex(name);
    if (index < 0) {
        *error = QStringLiteral("no sheet %1").arg(name);
        return std::nullopt;
    }
    const auto records = runReader(*m_file, {QString::number(index)}, error);
    if (!records)
        return std::nullopt;
    Worksheet found;
    for (const Record &record : *records) {
        QString text;
        switch (record.kind) {
        case 'c':
            text = QString::fromUtf8(record.data).left(WorkbookLimits::kCellChars);
            break;
        case 'd': {
            bool ok = false;
            const double number = record.data.toDouble(&ok);
            text = ok ? numberText(number) : Worksheet::unreadableCell();
            break;
        }
        case 'u':
            // A damaged cell is kept as unreadable, so it is listed rather than taken as empty.
            text = Worksheet::unreadableCell();
            break;
        default:
            *error = QStringLiteral("the .xls reader's output is not whole");
            return std::nullopt;
        }
        if (!found.put(record.row, record.column, text)) {
            *error = QStringLiteral("the sheet has too many cells");
            return std::nullopt;
        }
    }
    return found;
}

} // namespace

std::unique_ptr<Workbook> openXls(std::unique_ptr<QFile> file, QString *error)
{
    auto workbook = std::make_unique<XlsWorkbook>(std::move(file));
    if (!workbook->load(error))
        return nullptr;
    return workbook;
}

} // namespace velmar
