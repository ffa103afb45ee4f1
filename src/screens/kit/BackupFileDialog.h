#pragma once

#include <QFileDialog>

namespace velmar {

// The open dialog for a backup: Qt's own dialog on every platform (the native ones cannot do
// what follows), in its detail view and wide enough that whole names show, with the date and
// time they hold; each backup's kind in the type column, and encrypted backups under a filter of
// their own.
class BackupFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    BackupFileDialog(QWidget *parent, const QString &folder);

    static QString allFilter();       // every backup
    static QString encryptedFilter(); // encrypted backups only
    // The type column's texts.
    static QString plainKind();
    static QString encryptedKind();
};

} // namespace velmar
