/*
 * Reads a key=value text file line by line into an ordered list, keeping repeated keys so the
 * caller decides which one counts.
 */
#include "base/SettingsFile.h"

#include <QFile>
#include <QTextStream>

namespace velmar {

QList<std::pair<QString, QString>> readSettingsFile(const QString &path)
{
    QList<std::pair<QString, QString>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c", and "=x" gives an
        // empty key.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return entries;
}

} // namespace velmar
