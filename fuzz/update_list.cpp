// Feeds arbitrary bytes to the reader of the update server's list file.

#include "update/UpdateList.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = splitListLines(bytes);
    (void)remoteVersionFromList(lines);
    for (const QString& line : lines) {
        for (int n = 0; n < 3; ++n) {
            if (listField(line, n).contains(u'-'))
                __builtin_trap();
        }
    }
    const PackList list = parsePackList(lines, QStringLiteral("/nonexistent-lumora-fuzz"));
    for (const QString& name : list.packNames) {
        // Every offered pack must stay below the program folder.
        const QString path = safePackPath(name);
        if (path.isEmpty() || path.startsWith(u'/') ||
            path.split(u'/').contains(QStringLiteral("..")))
            __builtin_trap();
    }
    return 0;
}
