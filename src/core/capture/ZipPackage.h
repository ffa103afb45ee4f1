#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct zip;

namespace velmar {

// A zip package (.xlsx, .ods) opened read-only. Parts are found by name with letter case
// ignored, as the package formats allow, and each is unpacked up to a limit: a part that claims
// or turns out to be larger is refused, whatever its header says.
class ZipPackage
{
public:
    ZipPackage() = default;
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool open(const QString &path, QString *error);
    bool contains(const QString &name) const;
    // The unpacked part; nothing, with the reason in error, when it is missing, encrypted,
    // damaged or larger than maxBytes.
    std::optional<QByteArray> read(const QString &name, qint64 maxBytes, QString *error) const;

private:
    zip *m_archive = nullptr;
};

} // namespace velmar
