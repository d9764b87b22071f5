/*
 * Signs and checks program packages with libsodium's multi-part crypto_sign API. hashPackage feeds
 * in a fixed domain line, then the version line, then the package file in chunks. signPackage and
 * verifyPackage both use it, so a signature holds only for the same bytes under the same version
 * text. generatePackageKeyPair makes a matching key pair, and builtInPackagePublicKey supplies the
 * key built into the program.
 */
#include "update/PackageSignature.h"

#include <QFile>
#include <sodium.h>
#include <vector>

namespace lumora {

namespace {

bool sodiumReady()
{
    // The static caches the result, so sodium_init runs once, on first use.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Feeds the domain text, the version and the package bytes into the state.
bool hashPackage(crypto_sign_state& state, const QString& packagePath, const QString& version)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    crypto_sign_init(&state);
    // The version is part of the signed data, so a package signed as one version fails to verify
    // under another version string.
    const QByteArray head = QByteArrayLiteral("Lumora program package\n") + version.toUtf8() + '\n';
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(head.constData()),
                       static_cast<unsigned long long>(head.size()));
    // The file is read in 256 KiB chunks so a large package never has to fit in memory at once.
    std::vector<unsigned char> buffer(256 * 1024);
    for (;;) {
        const qint64 n =
            file.read(reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size()));
        // A read error yields no signature and no verification rather than one over part of the
        // file.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        crypto_sign_update(&state, buffer.data(), static_cast<unsigned long long>(n));
    }
    return true;
}

} // namespace

QByteArray builtInPackagePublicKey()
{
    return QByteArray::fromHex("184819758cb29b170317678a2686b53a2fb669518ea3fcf15b7e9a66a4b188be");
}

QByteArray signPackage(const QString& packagePath, const QString& version,
                       const QByteArray& secretKey)
{
    // A key of the wrong length is refused before the file is read.
    if (!sodiumReady() || secretKey.size() != kPackageSecretKeyBytes)
        return {};
    crypto_sign_state state;
    if (!hashPackage(state, packagePath, version))
        return {};
    QByteArray signature(kPackageSignatureBytes, '\0');
    if (crypto_sign_final_create(
            &state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char*>(secretKey.constData())) != 0)
        return {};
    return signature;
}

bool verifyPackage(const QString& packagePath, const QString& version, const QByteArray& signature,
                   const QByteArray& publicKey)
{
    // Wrong-length signatures or keys are rejected before any hashing.
    if (!sodiumReady() || signature.size() != kPackageSignatureBytes ||
        publicKey.size() != kPackagePublicKeyBytes)
        return false;
    crypto_sign_state state;
    if (!hashPackage(state, packagePath, version))
        return false;
    // The copy is passed because crypto_sign_final_verify takes a non-const pointer.
    QByteArray sig = signature;
    return crypto_sign_final_verify(
               &state, reinterpret_cast<unsigned char*>(sig.data()),
               reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

std::pair<QByteArray, QByteArray> generatePackageKeyPair()
{
    QByteArray pk(kPackagePublicKeyBytes, '\0');
    QByteArray sk(kPackageSecretKeyBytes, '\0');
    // When libsodium cannot start, an empty pair is returned instead of zero-filled keys.
    if (!sodiumReady())
        return {};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                        reinterpret_cast<unsigned char*>(sk.data()));
    return {pk, sk};
}

} // namespace lumora
