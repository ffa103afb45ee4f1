/*
 * Encrypts and decrypts a backup stream with libsodium. A header is written first, holding the
 * magic, the format version, Argon2id limits, a random salt and the secretstream header. The data
 * follows in 64 KiB plaintext chunks, each sealed with a 17-byte tag, and the last chunk is tagged
 * final. decrypt reads that header back, refuses limits above the ones encrypt uses, derives the
 * key, and pulls chunks until the final tag.
 */
#include "core/store/BackupCipher.h"

#include <QtEndian>

#include <sodium.h>

#include <array>

namespace velmar::BackupCipher {

namespace {

constexpr char kMagic[kMagicSize] = {'V', 'E', 'L', 'M', 'A', 'R', 'B', 'K'};
constexpr quint8 kVersion = 1;
// Each plaintext chunk is 64 KiB, and each sealed chunk adds ABYTES (17) of authentication.
constexpr qint64 kChunk = 64LL * 1024;
constexpr qint64 kSealedChunk = kChunk + crypto_secretstream_xchacha20poly1305_ABYTES;
// Moderate limits: about a second and 256 MiB on a clinic's computer. A file that asks for more
// is refused, so a crafted backup cannot make the program work for hours.
constexpr quint64 kOpsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
constexpr quint64 kMemLimit = crypto_pwhash_MEMLIMIT_MODERATE;

// magic, version, ops limit (8 bytes), memory limit (8 bytes), salt, stream header
constexpr qsizetype kLimitsAt = kMagicSize + 1;
// The header layout is magic at 0..7, version at 8, the two 64-bit little-endian limits at 9..24,
// the salt from 25, and the stream header after the salt.
constexpr qsizetype kSaltAt = kLimitsAt + 16;
constexpr qsizetype kStreamHeaderAt = kSaltAt + crypto_pwhash_SALTBYTES;
constexpr qsizetype kHeaderSize = kStreamHeaderAt + crypto_secretstream_xchacha20poly1305_HEADERBYTES;

using Key = std::array<unsigned char, crypto_secretstream_xchacha20poly1305_KEYBYTES>;

// The key, wiped when it goes.
struct StreamKey {
    Key key{};
    // The derived key is wiped on every return path, including error returns, because the
    // destructor does it.
    ~StreamKey() { sodium_memzero(key.data(), key.size()); }
};

bool deriveKey(const QByteArray &passphrase, const unsigned char *salt, quint64 ops, quint64 mem, StreamKey &out)
{
    // The output length, salt and limits all come from the caller. With the limits read from a
    // file, decrypt has bounded them beforehand.
    return crypto_pwhash(out.key.data(), out.key.size(), passphrase.constData(), quint64(passphrase.size()), salt, ops,
                         size_t(mem), crypto_pwhash_ALG_ARGON2ID13)
           == 0;
}

bool writeAll(QIODevice &out, const unsigned char *data, qint64 size, QString *error)
{
    if (out.write(reinterpret_cast<const char *>(data), size) == size)
        return true;
    *error = out.errorString();
    return false;
}

} // namespace

bool isEncrypted(const QByteArray &head)
{
    // Looks only at the magic. The version and the rest of the header are checked in decrypt.
    return head.size() >= kMagicSize && std::equal(kMagic, kMagic + kMagicSize, head.constData());
}

bool encrypt(QIODevice &in, qint64 length, QIODevice &out, const QByteArray &passphrase, const Progress &progress,
             QString *error)
{
    if (sodium_init() < 0) {
        *error = QStringLiteral("libsodium cannot start");
        return false;
    }
    std::array<unsigned char, kHeaderSize> header{};
    // The whole header is built before any chunk, because its first kStreamHeaderAt bytes are
    // authenticated with the first chunk.
    std::copy(kMagic, kMagic + kMagicSize, header.begin());
    header[kMagicSize] = kVersion;
    qToLittleEndian<quint64>(kOpsLimit, header.data() + kLimitsAt);
    qToLittleEndian<quint64>(kMemLimit, header.data() + kLimitsAt + 8);
    randombytes_buf(header.data() + kSaltAt, crypto_pwhash_SALTBYTES);
    StreamKey key;
    if (!deriveKey(passphrase, header.data() + kSaltAt, kOpsLimit, kMemLimit, key)) {
        *error = QStringLiteral("not enough memory to derive the key");
        return false;
    }
    crypto_secretstream_xchacha20poly1305_state state;
    // init_push fills in the stream header, so it must run before the header is written out.
    crypto_secretstream_xchacha20poly1305_init_push(&state, header.data() + kStreamHeaderAt, key.key.data());
    if (!writeAll(out, header.data(), kHeaderSize, error))
        return false;

    std::array<unsigned char, kSealedChunk> sealed{};
    qint64 position = 0;
    bool first = true;
    // A do-while loop means an empty input still produces one sealed chunk, empty and final.
    // decrypt needs that chunk, because it loops until it sees the final tag.
    do {
        const qint64 size = qMin(kChunk, length - position);
        const QByteArray plain = in.read(size);
        // A short read fails the encryption, so a file that shrinks during the copy cannot produce
        // a backup that looks complete.
        if (plain.size() != size) {
            *error = in.errorString().isEmpty() ? QStringLiteral("the database is shorter than it was") : in.errorString();
            return false;
        }
        position += size;
        // Only the chunk that reaches length is tagged final. For example, 150,000 bytes gives
        // chunks of 65,536, 65,536 and 18,928 bytes, and only the last is final.
        const unsigned char tag = position == length ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0;
        unsigned long long sealedSize = 0;
        // The header rides with the first chunk as additional data: changing it breaks that chunk.
        crypto_secretstream_xchacha20poly1305_push(&state, sealed.data(), &sealedSize,
                                                   reinterpret_cast<const unsigned char *>(plain.constData()),
                                                   quint64(size), first ? header.data() : nullptr,
                                                   first ? quint64(kStreamHeaderAt) : 0, tag);
        first = false;
        if (!writeAll(out, sealed.data(), qint64(sealedSize), error))
            return false;
        if (progress)
            progress(position, length);
    } while (position < length);
    return true;
}

Decrypted decrypt(QIODevice &in, qint64 length, QIODevice &out, const QByteArray &passphrase,
                  const Progress &progress, QString *error)
{
    // Every refusal goes through this lambda, which sets the reason. Only a write error on out
    // returns Failed instead.
    const auto refused = [error](const char *why) {
        *error = QString::fromLatin1(why);
        return Decrypted::Refused;
    };
    if (sodium_init() < 0)
        return refused("libsodium cannot start");
    const QByteArray header = in.read(kHeaderSize);
    if (header.size() != kHeaderSize || !isEncrypted(header))
        return refused("not an encrypted backup");
    const auto *bytes = reinterpret_cast<const unsigned char *>(header.constData());
    if (bytes[kMagicSize] != kVersion)
        return refused("an encrypted backup of a newer format");
    const quint64 ops = qFromLittleEndian<quint64>(bytes + kLimitsAt);
    const quint64 mem = qFromLittleEndian<quint64>(bytes + kLimitsAt + 8);
    // The limits are bounded on both sides: below libsodium's minimum is invalid, and above the
    // moderate limits encrypt writes is too costly to accept.
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > kOpsLimit || mem < crypto_pwhash_MEMLIMIT_MIN || mem > kMemLimit)
        return refused("key derivation limits out of bounds");
    StreamKey key;
    if (!deriveKey(passphrase, bytes + kSaltAt, ops, mem, key))
        return refused("not enough memory to derive the key");
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, bytes + kStreamHeaderAt, key.key.data()) != 0)
        return refused("damaged header");

    std::array<unsigned char, kChunk> plain{};
    qint64 position = kHeaderSize;
    bool first = true;
    unsigned char tag = 0;
    while (tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
        // Reads the same sizes that encrypt writes. Every sealed chunk except the last is
        // kSealedChunk bytes, and the last is whatever remains of length.
        const QByteArray sealed = in.read(qMin(kSealedChunk, length - position));
        if (sealed.size() < qsizetype(crypto_secretstream_xchacha20poly1305_ABYTES))
            return refused("the file is cut short");
        position += sealed.size();
        unsigned long long plainSize = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &plainSize, &tag,
                                                       reinterpret_cast<const unsigned char *>(sealed.constData()),
                                                       quint64(sealed.size()), first ? bytes : nullptr,
                                                       first ? quint64(kStreamHeaderAt) : 0)
            != 0)
            return refused(first ? "wrong passphrase or a changed file" : "a changed file");
        first = false;
        if (!writeAll(out, plain.data(), qint64(plainSize), error))
            return Decrypted::Failed;
        if (progress)
            progress(position, length);
    }
    // If the final tag arrives before length is used up, the trailing bytes are refused, even
    // though everything before them decrypted.
    if (position != length)
        return refused("bytes after the end of the backup");
    return Decrypted::Done;
}

} // namespace velmar::BackupCipher
