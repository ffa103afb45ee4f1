/*
 * Reads and writes the clinic's settings row in the Theme table, and the logo file in the program
 * folder, for the reports. ClinicSettings opens its record set on the first load, adds the row
 * when the table is empty, then selects the row with the first row's ID. value, contactLines and
 * save all work on that selection, so load, or a save that calls it, must come first.
 * loadClinicData puts the row's fields, the joined contact lines and the logo picture together
 * into one ClinicData.
 */
#include "core/settings/ClinicDetails.h"

#include <QDir>
#include <QImageReader>

#include "core/store/ChosenFile.h"
#include "core/store/SafeFile.h"

namespace velmar {

QString contactBlock(const QStringList &contactLines)
{
    QString block;
    // The order of contactLines is kept, so T1 comes first; every kept line, the last included,
    // ends in CR LF.
    for (const QString &line : contactLines)
        if (!line.isEmpty())
            block += line + QStringLiteral("\r\n");
    return block;
}

ClinicSettings::ClinicSettings(const DataStore &store)
    : m_store(store)
{
}

bool ClinicSettings::load(QString *error)
{
    if (!m_row)
        m_row.emplace(m_store, Tables::Theme);
    RecordSet &row = *m_row;
    QString problem;
    row.refresh();
    // Only a table that was read without error and holds no row gets a new one, so a read failure
    // is never taken for a missing row.
    if (row.atEnd() && !row.readFailed()) {
        row.add();
        row.set(Fields::ID, QStringLiteral("1"));
        row.set(Fields::Check1, QStringLiteral("0"));
        if (!row.commit())
            problem = row.lastError();
        // Re-read so that the added row is the one the selection below finds.
        row.refresh();
    }
    if (!row.atEnd())
        row.select(Fields::ID, row.get(Fields::ID));
    // A failed commit keeps its own message; otherwise an empty selection means either a read
    // error or a row still missing after the add.
    if (row.atEnd() && problem.isEmpty())
        problem = row.readFailed() ? row.lastError() : QStringLiteral("the settings row is missing");
    if (error)
        *error = problem;
    return problem.isEmpty();
}

QString ClinicSettings::value(const QString &field) const
{
    return !m_row || m_row->atEnd() ? QString() : m_row->get(field);
}

QStringList ClinicSettings::contactLines() const
{
    QStringList lines;
    for (const QString &field : {Fields::T1, Fields::T2, Fields::T3, Fields::T4, Fields::T5, Fields::T6})
        lines << value(field);
    return lines;
}

bool ClinicSettings::save(const QList<std::pair<QString, QString>> &fields, QString *error)
{
    // An unopened or empty selection is loaded first, and load's reason goes to error.
    if ((!m_row || m_row->atEnd()) && !load(error))
        return false;
    for (const auto &[field, text] : fields)
        m_row->set(field, text);
    if (m_row->commit())
        return true;
    *error = m_row->lastError();
    load(); // drops the unwritten edit; the caller keeps what was typed
    return false;
}

ClinicData loadClinicData(const DataStore &store, const QString &programFolder)
{
    ClinicSettings settings(store);
    settings.load();
    // load's result is not checked: with no row, value gives empty texts and printLogo gives
    // false.
    return {settings.value(Fields::Name), settings.value(Fields::Adress),
            contactBlock(settings.contactLines()), settings.printLogo(), loadPicture(logoPath(programFolder))};
}

QString logoPath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("zepLLogo.jpg"));
}

bool saveLogo(const QImage &picture, const QString &programFolder, QString *error)
{
    const QString path = logoPath(programFolder);
    SafeFile file(path);
    // The picture is encoded as BMP under a .jpg name; loadPicture decides the format from
    // content, so it still reads. A failed encode leaves no file error string, hence the fixed
    // text.
    if (!file.open() || !picture.save(&file, "BMP") || !file.commit()) {
        *error = file.errorString().isEmpty() ? QStringLiteral("cannot encode the picture") : file.errorString();
        return false;
    }
    return true;
}

QImage loadPicture(const QString &path)
{
    QFile file;
    QString ignored;
    // Any reason openChosenFile gives is dropped; a file it does not open yields a null image.
    if (openChosenFile(file, path, -1, &ignored) != ChosenFileOpen::Opened)
        return {};
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace velmar
