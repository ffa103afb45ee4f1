#pragma once

#include <QString>

#include <optional>

namespace velmar {

// The skin choice in skin/skin.txt and the numbered skin files beside it. A skin file holds
// a Qt style sheet.
class SkinFiles
{
public:
    explicit SkinFiles(const QString &programFolder);

    static constexpr int kSkinCount = 48;
    // What the theme panel's number box should hold for a typed text: clamped to 1..48 and
    // written as a plain number; nothing for an empty box, which waits for a digit.
    static std::optional<QString> clampedNumber(const QString &typed);

    // Creates skin/, skin.txt (holding 1) and the shipped skin files that are missing.
    bool ensureShipped(QString *error) const;

    // The first field of skin.txt, as stored; empty when the file cannot be read.
    QString currentNumber() const;
    QString skinPath(const QString &number) const;
    // The style sheet of a skin; empty when the file is missing or unreadable.
    QString styleSheet(const QString &number) const;
    // Writes skin.txt anew: the number and a line break, nothing else.
    bool setCurrentNumber(const QString &number, QString *error) const;

private:
    QString m_skinFolder;
};

} // namespace velmar
