#pragma once

#include <QString>

namespace velmar {

// The skin choice in skin/skin.txt and the numbered skin files beside it. A skin file holds
// a Qt style sheet.
class SkinFiles
{
public:
    explicit SkinFiles(const QString &programFolder);

    // Creates skin/, skin.txt (holding 1) and the shipped skin files that are missing.
    bool ensureShipped(QString *error) const;

    // The first field of skin.txt, as stored; empty when the file cannot be read.
    QString currentNumber() const;
    QString skinPath(const QString &number) const;
    // The style sheet of a skin; empty when the file is missing or unreadable.
    QString styleSheet(const QString &number) const;

private:
    QString m_skinFolder;
};

} // namespace velmar
