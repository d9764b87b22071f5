#pragma once

#include "app/widgets/ReaderApplication.h"

#include <QTemporaryDir>

namespace lumora::test {

// A reader started in a temporary folder: program, library and lock there,
// the window hidden and messages left to the test's recording sink.
inline ReaderApplication::Options readerOptionsIn(const QTemporaryDir& dir)
{
    ReaderApplication::Options o;
    o.exePath = dir.filePath(QStringLiteral("lumora"));
    o.fallbackDir = dir.filePath(QStringLiteral("fallback"));
    o.lockPath = dir.filePath(QStringLiteral("Lumora.lock"));
    o.show = false;
    o.installMessageBoxes = false;
    return o;
}

} // namespace lumora::test
