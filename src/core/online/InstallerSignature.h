#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velmar::InstallerSignature {

// An installer is trusted only with a detached Ed25519 signature of the whole file, published
// beside it under the same address with ".sig" appended, made with the maker's private key.
inline constexpr int kSignatureBytes = 64;
inline constexpr int kPublicKeyBytes = 32;

QUrl signatureAddress(const QUrl &installer);

// The public key this build trusts (the VELMAR_INSTALLER_PUBLIC_KEY build option); empty when
// the build was given none, and then nothing verifies.
QByteArray builtInKey();

// True when signature is a valid signature of the file's bytes under publicKey. Otherwise
// false, with the reason in English in problem.
bool verify(const QString &file, const QByteArray &signature, const QByteArray &publicKey, QString *problem);

} // namespace velmar::InstallerSignature
