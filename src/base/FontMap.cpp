#include "base/FontMap.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>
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
    static QHash<QString, QString> installed;
    auto face = installed.constFind(family);
    if (face == installed.cend()) {
        // The documented face itself when a machine has it, else its first installed
        // substitute. One face, not the list: given more than one, Qt asks fontconfig to sort
        // every installed font for each new size and weight (milliseconds each), where for one
        // it asks only when a character is missing from the face. Looked up among the installed
        // families by name: asking fontconfig what each name is an alias of costs as much again.
        static const QSet<QString> families = [] {
            QSet<QString> folded;
            // A family that more than one foundry makes is listed as "family [foundry]".
            for (const QString &name : QFontDatabase::families())
                folded.insert(name.section(QStringLiteral(" ["), 0, 0).toCaseFolded());
            return folded;
        }();
        QString chosen = family; // none installed: Qt's own substitutes and fallback decide
        for (const QString &candidate : QStringList{family} + QFont::substitutes(family)) {
            if (families.contains(candidate.toCaseFolded())) {
                chosen = candidate;
                break;
            }
        }
        face = installed.insert(family, chosen);
    }
    QFont font;
    font.setFamilies({*face});
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace velmar
