/*
 * Reads and writes what the reports print about the clinic. loadClinicData takes the Theme row's
 * fields, joins T1..T6 through contactBlock and reads the logo file named by logoPath, and
 * saveLogo replaces that file.
 */
#include "ClinicDetails.h"

#include <QDir>
#include <QImageReader>

#include "store/SafeFile.h"
#include "store/RecordSet.h"

namespace velmar {

QString contactBlock(const QStringList &contactLines)
{
    QString block;
    // Example: "a", "", "b" gives "a\r\nb\r\n".
    for (const QString &line : contactLines)
        if (!line.isEmpty())
            block += line + QStringLiteral("\r\n");
    return block;
}

ClinicData loadClinicData(const DataStore &store, const QString &programFolder)
{
    const RecordSet row(store, QStringLiteral("Theme"));
    QStringList lines;
    for (const char *field : {"T1", "T2", "T3", "T4", "T5", "T6"})
        lines << row.get(QString::fromLatin1(field));
    // Only a Check1 of exactly "1" sets printLogo.
    return {row.get(QStringLiteral("Name")), row.get(QStringLiteral("Adress")), contactBlock(lines),
            row.get(QStringLiteral("Check1")) == u"1", loadPicture(logoPath(programFolder))};
}

QString logoPath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("zepLLogo.jpg"));
}

bool saveLogo(const QImage &picture, const QString &programFolder, QString *error)
{
    const QString path = logoPath(programFolder);
    SafeFile file(path);
    // The chain stops at the first failing step; an empty file error means the encoding failed.
    if (!file.open() || !picture.save(&file, "BMP") || !file.commit()) {
        *error = file.errorString().isEmpty() ? QStringLiteral("cannot encode the picture") : file.errorString();
        return false;
    }
    return true;
}

QImage loadPicture(const QString &path)
{
    QImageReader reader(path);
    // Content decides the format, so the bitmap data saveLogo writes reads back despite the file's
    // name.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace velmar
