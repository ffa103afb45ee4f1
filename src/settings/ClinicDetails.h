#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace velmar {

class DataStore;

// The contact lines T1..T6 joined for the reports: values only, each non-empty one followed
// by CR LF, empty ones leaving no line.
QString contactBlock(const QStringList &contactLines);

// What the reports print about the clinic, as the main window holds it.
struct ClinicData {
    QString name;
    QString address;
    QString contactBlock;
    bool printLogo = false;
    QImage logo;
};

// The clinic's details as stored: the settings row, its contact block and the logo file.
ClinicData loadClinicData(const DataStore &store, const QString &programFolder);

// The clinic logo file of the program folder.
QString logoPath(const QString &programFolder);
// Writes the logo file as bitmap data whatever its name says, replacing the old one whole.
bool saveLogo(const QImage &picture, const QString &programFolder, QString *error);
// Any picture format, recognised by content whatever the file's extension; null when unreadable.
QImage loadPicture(const QString &path);

} // namespace velmar
