#include "FontMap.h"

#include <QFont>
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

} // namespace velmar
