#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace velmar {

// The contact lines T1..T6 joined for the reports: values only, each non-empty one followed
// by CR LF, empty ones leaving no line.
QString contactBlock(const QStringList &contactLines);

// The clinic logo file of the program folder.
QString logoPath(const QString &programFolder);
// Any picture format, recognised by content whatever the file's extension; null when unreadable.
QImage loadPicture(const QString &path);

} // namespace velmar
