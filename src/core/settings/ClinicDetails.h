#pragma once

#include "core/store/RecordSet.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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

// The clinic's settings row of Theme: name, address, the six contact lines T1..T6 and the logo
// flag Check1. The row is the one keyed by the ID of the table's first row.
class ClinicSettings
{
public:
    explicit ClinicSettings(const DataStore &store);

    // Re-reads the row. A table without one gets the row a first start writes (ID 1, the logo
    // not printed), so that a save always has a row to go to. False, with the reason, when the
    // row can be neither read nor made.
    bool load(QString *error = nullptr);
    QString value(const QString &field) const;
    bool printLogo() const { return value(Fields::Check1) == u"1"; }
    QStringList contactLines() const; // T1 … T6
    // Writes the fields into the row; false, with the reason, when nothing was stored.
    bool save(const QList<std::pair<QString, QString>> &fields, QString *error);

private:
    const DataStore &m_store;
    std::optional<RecordSet> m_row; // opened by the first load, once the store is open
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
