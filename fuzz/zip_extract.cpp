// Extracts arbitrary bytes as a zip archive into a scratch folder and checks
// that nothing is written beside it, that no link is made and that no file
// is left writable by group or others.

#include "update/ZipExtract.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir scratch;
    const QString zip = scratch.filePath(QStringLiteral("in.zip"));
    const QString out = scratch.filePath(QStringLiteral("box/out"));
    {
        QFile file(zip);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // A small limit keeps every run fast; the check itself is the same.
    ZipExtractLimits limits;
    limits.maxTotalBytes = 64 << 20;
    (void)extractZipToFolder(zip, out, limits);
    // The only thing below box/ may be the target folder itself.
    const QStringList beside =
        QDir(scratch.filePath(QStringLiteral("box")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (beside.size() > 1 || (beside.size() == 1 && beside.first() != QLatin1String("out")))
        __builtin_trap();
    if (QDir(scratch.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .size() > 2)
        __builtin_trap();
    QDirIterator it(out, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink())
            __builtin_trap();
        if (info.isFile() && (info.permissions() & (QFile::WriteGroup | QFile::WriteOther)))
            __builtin_trap();
    }
    QDir(out).removeRecursively();
    return 0;
}
