#include "ClinicDetails.h"

#include <QDir>
#include <QImageReader>

namespace velmar {

QString contactBlock(const QStringList &contactLines)
{
    QString block;
    for (const QString &line : contactLines)
        if (!line.isEmpty())
            block += line + QStringLiteral("\r\n");
    return block;
}

QString logoPath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("zepLLogo.jpg"));
}

QImage loadPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace velmar
