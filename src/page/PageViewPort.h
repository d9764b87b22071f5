#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringView>

namespace lumora {

class PageModel;

// What the library and the chapter switcher ask of the open page.
// PageController implements it, with or without a widget showing the page;
// tests may put a fake in its place.
class PageViewPort {
public:
    virtual ~PageViewPort() = default;
    // Remembers both paths; loads the file when it exists, else starts an
    // empty page that will be written there.
    virtual void openPage(const QString& folder, const QString& file) = 0;
    // Writes the open page to the file (the page decides whether there is
    // anything to write). Fails, saying why, when the page could not be
    // written; the page stays as it is and the caller tells the reader.
    virtual Status savePage(const QString& folder, const QString& file) = 0;
    // While on, a page that `savePage` writes goes to disk on another thread
    // and counts as saved at once; `awaitWrites` waits for it and says how
    // it went. Turning it off waits too. Only for pages whose text is kept
    // elsewhere (an import's): a failed write is known only later.
    virtual void setWritesBehind(bool /*on*/) {}
    virtual Status awaitWrites() { return {}; }
    // Saves the open page and closes it, as a switch to another page does;
    // the page stays open when it could not be written. With writes behind,
    // the page itself goes to the writing thread.
    virtual Status leavePage(const QString& folder, const QString& file)
    {
        Status saved = savePage(folder, file);
        if (saved)
            clearPage();
        return saved;
    }
    // The file the open page belongs to; empty when no page is open.
    virtual QString openPagePath() const = 0;
    // The open page's model (an import runs as a batch on it).
    virtual PageModel& page() = 0;
    virtual void clearPage() = 0;
    // Inserts text at the caret of the open page (CR dropped, LF starts a
    // paragraph).
    virtual void insertText(QStringView text) = 0;
    virtual void setInputEnabled(bool /*enabled*/) {}
    // Lay out and repaint after an import.
    virtual void refresh() {}
    // The open page differs from its file (the title marks it).
    virtual bool isPageModified() const { return false; }
    // Where the reader is: the page-text offset of the first character in
    // sight (0 at the top), and scrolling back to such a place.
    virtual qsizetype readingOffset() const { return 0; }
    virtual void scrollToTextOffset(qsizetype /*offset*/) {}
};

} // namespace lumora
