#include "core/settings/SkinFiles.h"

#include "base/LeadingNumber.h"
#include "base/PanelNames.h"
#include "core/store/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace velmar {

using namespace Qt::StringLiterals;

namespace {
constexpr int kShippedSkins = SkinFiles::kSkinCount;

bool writeOwnerOnly(const QString &path, const QByteArray &content, QString *error)
{
    SafeFile file(path);
    if (!file.open() || file.write(content) != content.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The shared database panel came after the skin files were first written: in every skin file
// (a clinic's old copies and its own skins too) it takes the rules of the clinic details panel,
// whose place it takes. Without them it stands in Qt's plain grey with the skin's text colour,
// unreadable under a dark skin.
QString withSharedDatabasePanel(const QString &sheet)
{
    static const QString clinicPanel = u"QFrame#"_s + QLatin1String(PanelNames::kClinicDetails),
                         sharedPanel = u"QFrame#"_s + QLatin1String(PanelNames::kSharedDatabase);
    static const QRegularExpression comment(u"/\\*.*?\\*/"_s, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rule(u"([^{}]*)\\{([^{}]*)\\}"_s);
    QString added;
    for (auto rules = rule.globalMatch(QString(sheet).remove(comment)); rules.hasNext();) {
        const QRegularExpressionMatch found = rules.next();
        for (const QString &listed : found.captured(1).split(u',')) {
            const QString selector = listed.trimmed();
            const QString rest = selector.mid(clinicPanel.size());
            // The panel itself, a state of it, or what stands inside it.
            if (selector.startsWith(clinicPanel) && (rest.isEmpty() || rest.front() == u':' || rest.front() == u' '))
                added += sharedPanel + rest + u" {"_s + found.captured(2) + u"}\n"_s;
        }
    }
    return added.isEmpty() ? sheet : sheet + u'\n' + added;
}
} // namespace

SkinFiles::SkinFiles(const QString &programFolder)
    : m_skinFolder(QDir(programFolder).filePath(QStringLiteral("skin")))
{
}

bool SkinFiles::ensureShipped(QString *error) const
{
    QDir dir(m_skinFolder);
    if (!dir.exists() && !QDir().mkpath(m_skinFolder)) {
        *error = QStringLiteral("cannot create %1").arg(m_skinFolder);
        return false;
    }
    const QString choice = dir.filePath(QStringLiteral("skin.txt"));
    if (!QFile::exists(choice) && !writeOwnerOnly(choice, "1\n", error))
        return false;
    for (int n = 1; n <= kShippedSkins; ++n) {
        const QString path = skinPath(QString::number(n));
        if (QFile::exists(path))
            continue;
        QFile shipped(QStringLiteral(":/skins/%1.skn").arg(n));
        if (!shipped.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("missing shipped skin %1").arg(n);
            return false;
        }
        if (!writeOwnerOnly(path, shipped.readAll(), error))
            return false;
    }
    return true;
}

std::optional<QString> SkinFiles::clampedNumber(const QString &typed)
{
    if (typed.isEmpty())
        return std::nullopt;
    const double value = leadingNumber(typed);
    return numberText(value < 1 ? 1 : value > kSkinCount ? kSkinCount : std::floor(value));
}

bool SkinFiles::setCurrentNumber(const QString &number, QString *error) const
{
    return writeOwnerOnly(QDir(m_skinFolder).filePath(QStringLiteral("skin.txt")), number.toUtf8() + '\n', error);
}

QString SkinFiles::currentNumber() const
{
    QFile file(QDir(m_skinFolder).filePath(QStringLiteral("skin.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString firstLine = QString::fromUtf8(file.readLine());
    return firstLine.section(u',', 0, 0).trimmed();
}

QString SkinFiles::skinPath(const QString &number) const
{
    return QDir(m_skinFolder).filePath(number + QStringLiteral(".skn"));
}

QString SkinFiles::styleSheet(const QString &number) const
{
    // Only a number names a skin, so the choice file cannot point outside the skin folder.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(number).hasMatch())
        return {};
    QFile file(skinPath(number));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return withSharedDatabasePanel(QString::fromUtf8(file.readAll()));
}

} // namespace velmar
