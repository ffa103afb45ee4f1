#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

// The four database files of the program folder.
enum class StoreFile { Subjects, Settings, Norms, Scratch };

inline constexpr StoreFile kAllStoreFiles[] = {StoreFile::Subjects, StoreFile::Settings,
                                               StoreFile::Norms, StoreFile::Scratch};

struct TableSchema {
    QString name;
    QStringList columns;
    QStringList indexed; // columns that selections use
};

// Tables, fields and file names exactly as the stored files have them; every field is TEXT.
namespace Schema {
QString fileName(StoreFile file);
QList<TableSchema> tables(StoreFile file);
const TableSchema *table(const QString &name); // nullptr for an unknown table
StoreFile fileOf(const QString &table);

// The 60 item fields of Answer and Answer1: "1" … "60".
QStringList itemColumns();
inline constexpr int kItemCount = 60;
} // namespace Schema

} // namespace velmar
