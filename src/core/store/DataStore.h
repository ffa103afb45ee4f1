#pragma once

#include "core/store/DatabaseFile.h"
#include "core/store/Schema.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <memory>

namespace velmar {

// The four database files of one program folder. open() creates each missing file with its
// tables and shipped rows, rolls back a journal a crash left behind, and refuses (without
// touching it) a file that is not one of ours, a dangling symbolic link included. Several
// copies of the program may start at once on one folder.
class DataStore
{
public:
    explicit DataStore(const QString &programFolder);
    ~DataStore();
    DataStore(const DataStore &) = delete;
    DataStore &operator=(const DataStore &) = delete;

    bool open();
    bool isOpen() const { return m_open; }
    // Closes every connection (before the subjects file is replaced); open() opens them again.
    void close();
    // Persian text for the user when open() failed, naming the file.
    const QString &errorMessage() const { return m_error; }

    const QString &programFolder() const { return m_folder; }
    QString filePath(StoreFile file) const;
    QSqlDatabase connection(StoreFile file) const;
    // The subjects connection with the norms file attached as "norms", so one transaction can
    // span both files (journal mode DELETE makes such a commit atomic).
    QSqlDatabase subjectsWithNorms(QString *error) const;

private:
    bool openFile(StoreFile file);

    QString m_folder;
    std::array<std::unique_ptr<DatabaseFile>, 4> m_files;
    bool m_open = false;
    QString m_error;
};

} // namespace velmar
