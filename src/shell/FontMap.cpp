#include "FontMap.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace velmar {

void installFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("B Nazanin"),
                               {QStringLiteral("Nazli"), QStringLiteral("Noto Naskh Arabic")});
    const QStringList latin = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                               QStringLiteral("Noto Sans")};
    for (const char *name : {"MS Sans Serif", "Tahoma", "Arial"})
        QFont::insertSubstitutions(QString::fromLatin1(name), latin);
}

QFont mappedFont(const QString &family, int pointSize)
{
    // Fonts are made on the GUI thread only.
    static QHash<QString, QStringList> installed;
    auto faces = installed.constFind(family);
    if (faces == installed.cend()) {
        // The documented face itself when a machine has it, then its substitutes in order.
        QStringList found;
        for (const QString &face : QStringList{family} + QFont::substitutes(family))
            if (QFontDatabase::hasFamily(face))
                found << face;
        if (found.isEmpty())
            found << family; // none installed: Qt's own fallback decides
        faces = installed.insert(family, found);
    }
    QFont font;
    font.setFamilies(*faces);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace velmar
