/*
 * Checks an installer file against a detached signature with libsodium, and gives the address
 * where that signature is published and the public key compiled into the build. verify tests the
 * key's and the signature's sizes before it starts the library. It then reads the whole file once,
 * by mapping it or else by reading it into memory. For any false result it writes the reason into
 * problem.
 */
#include "core/online/InstallerSignature.h"

#include <QFile>

#include <sodium.h>

#ifndef VELMAR_INSTALLER_PUBLIC_KEY
#define VELMAR_INSTALLER_PUBLIC_KEY ""
#endif

namespace velmar::InstallerSignature {

// These tie the header's sizes to libsodium's, so the size checks in verify match what the library
// reads.
static_assert(kSignatureBytes == crypto_sign_BYTES);
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);

QUrl signatureAddress(const QUrl &installer)
{
    // Appending to the fully encoded form keeps the address's percent-escapes as they are;
    // StrictMode makes an invalid result an invalid QUrl.
    return QUrl(installer.toString(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::StrictMode);
}

QByteArray builtInKey()
{
    // The build checks that the option is empty or 64 hexadecimal digits.
    return QByteArray::fromHex(QByteArrayLiteral(VELMAR_INSTALLER_PUBLIC_KEY));
}

bool verify(const QString &file, const QByteArray &signature, const QByteArray &publicKey, QString *problem)
{
    if (publicKey.size() != kPublicKeyBytes) {
        *problem = QStringLiteral("this copy of the program holds no key to check installers with");
        return false;
    }
    if (signature.size() != kSignatureBytes) {
        *problem = QStringLiteral("the signature has %1 bytes, not %2").arg(signature.size()).arg(kSignatureBytes);
        return false;
    }
    if (sodium_init() < 0) {
        *problem = QStringLiteral("the signature library cannot start");
        return false;
    }
    QFile installer(file);
    if (!installer.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read %1: %2").arg(file, installer.errorString());
        return false;
    }
    // The whole file is signed at once; a mapping spares a copy of a large installer.
    const qint64 size = installer.size();
    QByteArray copy;
    // An empty file is not mapped; it is checked with a length of zero, and &nothing gives the
    // library a non-null pointer.
    const uchar *bytes = size > 0 ? installer.map(0, size) : nullptr;
    // When mapping fails, the file is read whole, and a short read counts as unreadable.
    if (!bytes && size > 0) {
        copy = installer.readAll();
        if (copy.size() != size) {
            *problem = QStringLiteral("cannot read %1: %2").arg(file, installer.errorString());
            return false;
        }
        bytes = reinterpret_cast<const uchar *>(copy.constData());
    }
    static const uchar nothing = 0;
    const bool valid = crypto_sign_verify_detached(reinterpret_cast<const uchar *>(signature.constData()),
                                                   bytes ? bytes : &nothing, static_cast<unsigned long long>(size),
                                                   reinterpret_cast<const uchar *>(publicKey.constData()))
                       == 0;
    if (!valid)
        *problem = QStringLiteral("the signature does not match the file or was not made with the maker's key");
    return valid;
}

} // namespace velmar::InstallerSignature
