#pragma once

#include "core/store/DatabaseFile.h"
#include "core/store/Schema.h"
#include "core/store/SharedDatabase.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace velmar {

// The four database files of one program folder. open() creates each missing file with its
// tables and shipped rows, rolls back a journal a crash left behind, and refuses (without
// touching it) a file that is not one of ours, a dangling symbolic link included. Several
// copies of the program may start at once on one folder.
//
// When the folder's database.ini (or chooseDatabase) names a clinic's shared PostgreSQL
// database, the subjects, settings and norms live there and only the scratch file stays in
// the folder; callers see the same connections and tables either way.
class DataStore
{
public:
    explicit DataStore(const QString &programFolder);
    ~DataStore();
    DataStore(const DataStore &) = delete;
    DataStore &operator=(const DataStore &) = delete;

    // The shared database at url (as database.ini gives it) in place of database.ini's; an
    // empty url keeps the folder's own files. Takes effect at the next open().
    void chooseDatabase(const QString &url);
    // The shared database's password when the server asks for one; kept in memory only.
    void setPassword(const QString &password) { m_password = password; }
    bool isShared() const { return m_shared != nullptr; }
    // Why the shared database could not be opened (None after a success or with no URL).
    SharedProblem sharedProblem() const { return m_sharedProblem; }
    // The URL in use, or empty with the folder's own files.
    QString databaseUrl() const;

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
    bool openShared(const QString &url);

    QString m_folder;
    std::optional<QString> m_chosenUrl;
    QString m_password;
    std::unique_ptr<SharedConnection> m_shared;
    SharedProblem m_sharedProblem = SharedProblem::None;
    std::array<std::unique_ptr<DatabaseFile>, 4> m_files;
    bool m_open = false;
    QString m_error;
};

} // namespace velmar
