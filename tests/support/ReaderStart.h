#pragma once

#include "app/widgets/ReaderApplication.h"
#include "frame/widgets/MainWindow.h"
#include "settings/ReaderContext.h"
#include "support/FilesBelow.h"

#include <QTemporaryDir>
#include <memory>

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

// The guide book the build puts into the library.
inline const QString& guideBook()
{
    static const QString name = QStringLiteral("使用指南");
    return name;
}

// A fresh install in `dir`: the program's settings and decorations and the
// guide book as the build made them, nothing the reader did.
inline void installFresh(const QTemporaryDir& dir)
{
    copyTree(QStringLiteral(LUMORA_SOURCE_DIR "/res/control"),
             dir.filePath(QStringLiteral("control")));
    copyTree(QStringLiteral(LUMORA_BINARY_DIR "/app/") + libraryFolderName() + u'/' + guideBook(),
             dir.filePath(libraryFolderName() + u'/' + guideBook()));
}

// Closes the window and ends the program, as the reader's exit does.
inline void endReader(std::unique_ptr<ReaderApplication>& app)
{
    if (!app)
        return;
    app->mainWindow()->close();
    app->exitInstance();
    app.reset();
}

} // namespace lumora::test
