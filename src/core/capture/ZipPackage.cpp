/*
 * Reads parts of a zip archive through libzip, holding one read-only archive handle from open
 * until destruction. open must succeed before contains or read find anything; without it, both act
 * as if no part exists. read refuses a part first by its recorded size, then by the bytes actually
 * unpacked, and reports a checksum failure found when the part is closed.
 */
#include "core/capture/ZipPackage.h"

#include <QFile>

#include <zip.h>

namespace velmar {

ZipPackage::~ZipPackage()
{
    // zip_discard closes the archive without writing, which suits an archive opened read-only.
    if (m_archive)
        zip_discard(m_archive);
}

bool ZipPackage::open(const QString &path, QString *error)
{
    int code = 0;
    m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        *error = QString::fromUtf8(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        return false;
    }
    return true;
}

bool ZipPackage::contains(const QString &name) const
{
    // A package never opened, or whose open failed, contains nothing.
    return m_archive && zip_name_locate(m_archive, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::optional<QByteArray> ZipPackage::read(const QString &name, qint64 maxBytes, QString *error) const
{
    const zip_int64_t index = m_archive ? zip_name_locate(m_archive, name.toUtf8().constData(), ZIP_FL_NOCASE) : -1;
    if (index < 0) {
        *error = QStringLiteral("no part %1").arg(name);
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // When the recorded size is known and too large, the part is refused before unpacking. A
    // failed stat or an unknown size falls through to the counted read.
    if (zip_stat_index(m_archive, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)
        && stat.size > zip_uint64_t(maxBytes)) {
        *error = QStringLiteral("part %1 is too large").arg(name);
        return std::nullopt;
    }
    zip_file_t *file = zip_fopen_index(m_archive, zip_uint64_t(index), 0);
    if (!file) {
        *error = QString::fromUtf8(zip_strerror(m_archive));
        return std::nullopt;
    }
    // The header's size may lie: the bytes actually unpacked are what is counted.
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            *error = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            return std::nullopt;
        }
        if (got == 0)
            break;
        // Checked before appending. With maxBytes 100000, a second full read would reach 131072
        // and is refused, so data never passes the limit.
        if (data.size() + got > maxBytes) {
            *error = QStringLiteral("part %1 unpacks past its limit").arg(name);
            zip_fclose(file);
            return std::nullopt;
        }
        data.append(buffer, qsizetype(got));
    }
    // A checksum mismatch shows only when the part is closed.
    if (zip_fclose(file) != 0) {
        *error = QStringLiteral("part %1 is damaged").arg(name);
        return std::nullopt;
    }
    return data;
}

} // namespace velmar
