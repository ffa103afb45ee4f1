#include "screens/kit/BackupFileDialog.h"

#include "core/store/Backup.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <algorithm>

namespace velmar {

namespace {

// What QFileDialog lists, each backup's kind in the type column, and only the encrypted ones
// while their filter is chosen. Rows keep the order the file system model sorts them in.
class BackupKinds : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setEncryptedOnly(bool only)
    {
        m_encryptedOnly = only;
        invalidateFilter();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == kTypeColumn && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index).siblingAtColumn(0); // the file's name is there
            if (isBackup(source))
                return encrypted(source) ? BackupFileDialog::encryptedKind() : BackupFileDialog::plainKind();
        }
        return QSortFilterProxyModel::data(index, role);
    }

    void sort(int column, Qt::SortOrder order) override
    {
        sourceModel()->sort(column, order); // folders first, as the dialog sorts them
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QModelIndex source = sourceModel()->index(row, 0, parent);
        return !m_encryptedOnly || !isBackup(source) || encrypted(source);
    }

private:
    static constexpr int kTypeColumn = 2; // QFileSystemModel: name, size, type, date modified

    const QFileSystemModel *files() const { return static_cast<const QFileSystemModel *>(sourceModel()); }

    bool isBackup(const QModelIndex &source) const
    {
        return !files()->isDir(source) && files()->fileName(source).endsWith(QStringLiteral(".mdbB"), Qt::CaseInsensitive);
    }

    // Read from the file's first bytes once for each state of the file.
    bool encrypted(const QModelIndex &source) const
    {
        const QString path = files()->filePath(source);
        const QFileInfo info = files()->fileInfo(source);
        const Seen seen{info.lastModified(), info.size(), false};
        auto it = m_seen.find(path);
        if (it == m_seen.end() || it->modified != seen.modified || it->size != seen.size)
            it = m_seen.insert(path, {seen.modified, seen.size, Backup::isEncrypted(path)});
        return it->encrypted;
    }

    struct Seen {
        QDateTime modified;
        qint64 size = 0;
        bool encrypted = false;
    };
    mutable QHash<QString, Seen> m_seen;
    bool m_encryptedOnly = false;
};

} // namespace

QString BackupFileDialog::allFilter()
{
    return QStringLiteral("Database Backup (*.mdbB)");
}

QString BackupFileDialog::encryptedFilter()
{
    return QStringLiteral("نسخه پشتيبان رمزگذاري شده (*.mdbB)");
}

QString BackupFileDialog::plainKind()
{
    return QStringLiteral("نسخه پشتيبان");
}

QString BackupFileDialog::encryptedKind()
{
    return QStringLiteral("نسخه پشتيبان رمزگذاري شده");
}

BackupFileDialog::BackupFileDialog(QWidget *parent, const QString &folder)
    : QFileDialog(parent, QString(), folder)
{
    setObjectName(QStringLiteral("BackupFileDialog"));
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    auto *kinds = new BackupKinds(this);
    setProxyModel(kinds);
    setNameFilters({allFilter(), encryptedFilter()});
    // The filter box itself: it changes when the user picks a filter and when one is selected.
    if (auto *filters = findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        connect(filters, &QComboBox::currentIndexChanged, kinds,
                [this, kinds] { kinds->setEncryptedOnly(selectedNameFilter() == encryptedFilter()); });
    setViewMode(QFileDialog::Detail);
    // Every column as wide as its texts: the name with its date and time, the kind; the last
    // takes what is left.
    if (auto *view = findChild<QTreeView *>(QStringLiteral("treeView"))) {
        view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->header()->setStretchLastSection(true);
    }

    // Room for the columns' texts: the longest name a backup is given (the copy a restore keeps,
    // numbered), the kind, a size and a date; then the side bar, the icons and the margins.
    const QString longest = Backup::proposedName(QStringLiteral("1403.12.29"), QStringLiteral("23.59"),
                                                 Backup::beforeRestoreNote())
                                .replace(QStringLiteral(".mdbB"), QStringLiteral(" (99).mdbB"));
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(longest) + metrics.horizontalAdvance(encryptedKind())
                + metrics.horizontalAdvance(QStringLiteral("000.00 KiB  00 Dec 0000 00:00:00")) + 300;
    if (const QScreen *screen = parent ? parent->screen() : this->screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    resize(std::max(width, sizeHint().width()), std::max(520, sizeHint().height()));
}

} // namespace velmar
