/*
 * Turns any text into a file name by replacing forbidden characters and shortening long names with
 * a hash suffix.
 */
#include "base/FileNames.h"

#include <QCryptographicHash>

namespace velmar {

QString safeFileName(const QString &text)
{
    QString name = text;
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>'
            || c == u'|' || c.category() == QChar::Other_Control)
            c = u'_';
    // Replaced after the character pass; "..." becomes "__.".
    name.replace(QStringLiteral(".."), QStringLiteral("__"));
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u'_');
    constexpr qsizetype kNameBytes = 180;
    qsizetype bytes = 0;
    qsizetype end = 0;
    for (; end < name.size(); ++end) {
        const char16_t c = name.at(end).unicode();
        // Counts UTF-8 bytes per UTF-16 unit: each surrogate half counts 2, so a pair counts 4.
        bytes += c < 0x80 ? 1 : c < 0x800 || QChar::isSurrogate(c) ? 2 : 3;
        if (bytes > kNameBytes)
            break;
    }
    if (end < name.size()) {
        // Cuts before a high surrogate so that a pair is never split.
        if (end > 0 && name.at(end - 1).isHighSurrogate())
            --end;
        // The hash is of the original text, not the cleaned name: 12 hex digits after "-".
        name = name.left(end) + u'-'
               + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    }
    return name;
}

} // namespace velmar
