#pragma once

#include "ProcessChecks.h"
#include "TestFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// What the velmar-cli suites (one a group of commands) share: velmar-cli run as a process, and
// the subjects and norm tables their cases start from.
namespace velmar::test {

inline Run cli(const QStringList &arguments)
{
    return run(QStringLiteral(VELMAR_CLI_PATH), arguments);
}

// register's arguments for a subject of that first name: the same details every time.
inline QStringList subject(const QString &first)
{
    using namespace Qt::StringLiterals;
    return {u"register"_s, u"--first"_s, first, u"--last"_s, u"کريمي"_s, u"--sex"_s, u"مرد"_s, u"--age"_s, u"40"_s,
            u"--marital"_s, u"مجرد"_s, u"--education"_s, u"ديپلم"_s, u"--group"_s, u"C"_s,
            u"--date"_s, u"1403/01/06"_s, u"--time"_s, u"09:05:07"_s};
}

// A clinic's norm table in the import's format: every T score the raw score plus shift.
inline QString writeNorms(const TestFolder &folder, const QString &name, int shift)
{
    QByteArray csv = "Code,NM,EM,OM,AM,CM,NF,EF,OF,AF,CF\n";
    for (int raw = 0; raw <= 48; ++raw)
        csv += QByteArray::number(raw) + QByteArray(",").append(QByteArray::number(raw + shift)).repeated(10) + '\n';
    folder.write(name, csv);
    return folder.filePath(name);
}

inline QString tOfN(const QStringList &data, const QString &code)
{
    using namespace Qt::StringLiterals;
    const QJsonObject scored = QJsonDocument::fromJson(cli(data + QStringList{u"score"_s, code, u"--json"_s}).out.toUtf8()).object();
    return scored.value(u"t"_s).toObject().value(u"N"_s).toString();
}

} // namespace velmar::test
