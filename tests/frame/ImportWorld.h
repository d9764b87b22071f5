#pragma once

// A library folder with its tree, a bare page model behind the page-view
// port, the chapter switcher and the importer: what an import needs, without
// a window. Tests derive from it to add their own set-up.
#include "../library/LibraryFixture.h"
#include "frame/ChapterSwitcher.h"
#include "library/TxtImporter.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lumora::test {

struct ImportWorld {
    // Writes an input file below the temporary input folder; gives its path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = input.path() + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        writeFileAtomically(path, bytes);
        return path;
    }
    QString writeText(const QString& name, const QString& text)
    {
        return write(name, text.toUtf8());
    }

    QStringList labels(const LibraryItem* item) const
    {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->label();
        return out;
    }

    RecordingMessages messages;
    LibraryFolder lib;
    QTemporaryDir input;
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    PageModel& page = view.page();
    ChapterSwitcher switcher{tree, view};
    TxtImporter importer{tree, view};
};

// The same with the library listed and its root selected, as a reader's
// window starts: where imports land unless a test picks a folder.
struct ShelfWorld : ImportWorld {
    ShelfWorld()
    {
        tree.loadLibrary(lib.root());
        tree.selectItem(tree.root());
    }
};

} // namespace lumora::test
