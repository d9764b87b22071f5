// Signs a program package for the update server.
//
//   lumora-sign --key SECRET_KEY_FILE --version VERSION PACKAGE
//       writes PACKAGE.sig, the signature to publish as /down/shuvella.zip.sig
//       beside the package; VERSION is the version line 1 of the list names.
//   lumora-sign --keygen SECRET_KEY_FILE
//       makes a new key pair, stores the secret key (mode 0600) and prints the
//       public key to build into the program.
//
// A secret key file holds the 64-byte key as hexadecimal text.

#include "update/PackageSignature.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <sodium.h>
#include <sys/stat.h>

using namespace lumora;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: lumora-sign --key SECRET_KEY_FILE --version VERSION PACKAGE\n"
                         "       lumora-sign --keygen SECRET_KEY_FILE\n");
    return 2;
}

QByteArray readSecretKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll().trimmed();
    QByteArray key = text.size() == 2 * kPackageSecretKeyBytes ? QByteArray::fromHex(text) : text;
    sodium_memzero(text.data(), static_cast<size_t>(text.size()));
    if (key.size() != kPackageSecretKeyBytes)
        return {};
    return key;
}

int keygen(const QString& path)
{
    if (QFile::exists(path)) {
        std::fprintf(stderr, "lumora-sign: %s exists; not replacing a key\n", qPrintable(path));
        return 1;
    }
    auto [publicKey, secretKey] = generatePackageKeyPair();
    const mode_t old = umask(077);
    QFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(secretKey.toHex() + '\n') > 0;
    file.close();
    umask(old);
    sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
    if (!ok) {
        std::fprintf(stderr, "lumora-sign: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", publicKey.toHex().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QString keyPath, version, package;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--keygen") && i + 1 < argc && argc == 3)
            return keygen(QString::fromLocal8Bit(argv[i + 1]));
        if (arg == QLatin1String("--key") && i + 1 < argc)
            keyPath = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--version") && i + 1 < argc)
            version = QString::fromLocal8Bit(argv[++i]);
        else if (package.isEmpty() && !arg.startsWith(QLatin1String("--")))
            package = arg;
        else
            return usage();
    }
    if (keyPath.isEmpty() || version.isEmpty() || package.isEmpty())
        return usage();

    QByteArray secretKey = readSecretKey(keyPath);
    if (secretKey.isEmpty()) {
        std::fprintf(stderr, "lumora-sign: %s holds no secret key\n", qPrintable(keyPath));
        return 1;
    }
    const QByteArray signature = signPackage(package, version, secretKey);
    sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
    if (signature.isEmpty()) {
        std::fprintf(stderr, "lumora-sign: cannot read %s\n", qPrintable(package));
        return 1;
    }
    QFile out(package + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(signature) != signature.size()) {
        std::fprintf(stderr, "lumora-sign: cannot write %s.sig\n", qPrintable(package));
        return 1;
    }
    std::printf("%s.sig\n", qPrintable(package));
    return 0;
}
