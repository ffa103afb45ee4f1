/*
 * Proposes the PDF path that a report's save dialog starts from, and remembers in m_last the
 * folder of the last save; only saved sets it. proposedPdf falls back to the documents folder,
 * then to home, when the remembered folder is unusable.
 */
#include "core/reports/ReportFolder.h"

#include "base/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmar {

QString ReportFolder::proposedPdf(const QString &name) const
{
    QString folder = m_last;
    // A folder deleted since the last save fails isDir and falls through to the next choice.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(safeFileName(name.simplified()) + QStringLiteral(".pdf"));
}

void ReportFolder::saved(const QString &path)
{
    m_last = QFileInfo(path).absolutePath();
}

QString ReportFolder::withPdfSuffix(const QString &chosen)
{
    return chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".pdf");
}

} // namespace velmar
