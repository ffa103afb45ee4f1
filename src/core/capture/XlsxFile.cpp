/*
 * Writes an .xlsx through a temporary file beside the target. libxlsxwriter fills the workbook at
 * that temporary path and closes it there. Only when both fill and close succeed is the file moved
 * over path.
 */
#include "core/capture/XlsxFile.h"

#include "core/store/SafeFile.h"

#include <QFile>

namespace velmar {

bool writeXlsxFile(const QString &path, const std::function<lxw_error(lxw_workbook *)> &fill, QString *error)
{
    TemporaryFile partial;
    if (!partial.create(path, error))
        return false;
    lxw_workbook *workbook = workbook_new(QFile::encodeName(partial.path()).constData());
    if (!workbook) {
        *error = QStringLiteral("cannot create %1").arg(partial.path());
        return false;
    }
    const lxw_error filled = fill(workbook);
    // The workbook is closed even when fill failed, because closing frees it. When both steps
    // fail, fill's error is the one reported.
    const lxw_error closed = workbook_close(workbook);
    if (filled != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(filled != LXW_NO_ERROR ? filled : closed));
        return false;
    }
    return partial.moveTo(path, Placement::Replace, error) == Placed::Done;
}

} // namespace velmar
