#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

namespace lumora {

// Program packages are signed with Ed25519 (libsodium, pre-hashed form so a
// package is streamed rather than loaded whole). The signature covers the
// version the list file announces and the package bytes, so an old signed
// package cannot be passed off as a newer version.

inline constexpr int kPackagePublicKeyBytes = 32;
inline constexpr int kPackageSecretKeyBytes = 64;
inline constexpr int kPackageSignatureBytes = 64;

// The release key's public half, built into the program.
QByteArray builtInPackagePublicKey();

// A detached signature of the package file for `version`, or empty when the
// file cannot be read or the key is malformed.
QByteArray signPackage(const QString& packagePath, const QString& version,
                       const QByteArray& secretKey);

// True when `signature` is a valid signature of the package file for
// `version` made with the secret half of `publicKey`.
bool verifyPackage(const QString& packagePath, const QString& version, const QByteArray& signature,
                   const QByteArray& publicKey);

// A fresh key pair (public, secret), for tests and for the signing tool.
std::pair<QByteArray, QByteArray> generatePackageKeyPair();

} // namespace lumora
