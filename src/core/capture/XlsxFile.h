#pragma once

#include <QString>

#include <functional>

#include <xlsxwriter.h>

namespace velmar {

// A workbook written with libxlsxwriter, whole or not at all. libxlsxwriter opens the file
// itself: the workbook gets a unique, owner-only name beside path, which replaces path only when
// fill and the closing succeeded. False, with the reason, otherwise.
bool writeXlsxFile(const QString &path, const std::function<lxw_error(lxw_workbook *)> &fill, QString *error);

} // namespace velmar
