#include "ClinicDetails.h"

#include <QDir>
#include <QImageReader>
#include <QSaveFile>

#include "store/FirstRunData.h"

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

bool saveLogo(const QImage &picture, const QString &programFolder, QString *error)
{
    const QString path = logoPath(programFolder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP") || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    restrictToOwner(path);
    return true;
}

QImage loadPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace velmar
