#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace velmar::BackupCipher {

// An encrypted backup: a header (magic, format version, Argon2id limits and salt, the stream's
// own header), then the database in chunks of libsodium's secretstream (XChaCha20-Poly1305),
// the last one marked final. The key comes from the passphrase by Argon2id; the header is
// authenticated with the first chunk, so a changed limit or salt is refused like a wrong key.

// Whether the bytes a file starts with are those of an encrypted backup.
bool isEncrypted(const QByteArray &head);
inline constexpr int kMagicSize = 8;

using Progress = std::function<void(qint64 done, qint64 total)>;

// Encrypts length bytes of in into out. False, with the reason, when reading or writing failed.
bool encrypt(QIODevice &in, qint64 length, QIODevice &out, const QByteArray &passphrase, const Progress &progress,
             QString *error);

enum class Decrypted {
    Done,
    Refused, // a wrong passphrase, a changed or cut file, limits above ours: nothing usable
    Failed,  // writing out failed
};
// Decrypts in (positioned at its start, length bytes) into out; out holds a whole database only
// when the result is Done.
Decrypted decrypt(QIODevice &in, qint64 length, QIODevice &out, const QByteArray &passphrase,
                  const Progress &progress, QString *error);

} // namespace velmar::BackupCipher
