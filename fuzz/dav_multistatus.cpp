// Feeds arbitrary bytes to the readers of what a WebDAV server sends the
// sync: a PROPFIND answer and the manifest file.

#include "sync/DavMultistatus.h"
#include "sync/SyncRecords.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto entries = parseMultistatus(bytes, QStringLiteral("/dav/"))) {
        for (const DavEntry& e : *entries) {
            // Nothing the server says may name a path outside the folder.
            if (e.path.startsWith(u'/') || e.path.split(u'/').contains(QStringLiteral("..")))
                __builtin_trap();
        }
    }
    if (const auto records = parseManifest(bytes)) {
        for (auto it = records->cbegin(); it != records->cend(); ++it) {
            if (!isSyncedPath(it.key()) || it->hash.size() != 64 || it->size < 0)
                __builtin_trap();
        }
        // What the sync writes back it reads back the same.
        if (parseManifest(serializeManifest(*records)) != records)
            __builtin_trap();
    }
    return 0;
}
