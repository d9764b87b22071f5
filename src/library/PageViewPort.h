#pragma once

#include <QString>
#include <QStringView>

namespace lumora {

class PageModel;

// What the library and the chapter switcher ask of the page view. The real
// view implements it; ModelPageView does it over a bare page model, for the
// command-line tools and the tests.
class PageViewPort {
public:
    virtual ~PageViewPort() = default;
    // Remembers both paths; loads the file when it exists, else starts an
    // empty page that will be written there.
    virtual void openPage(const QString& folder, const QString& file) = 0;
    // Writes the open page to the file (the view decides whether there is
    // anything to write). False when the page could not be written; the view
    // has said so, and the page stays as it is.
    virtual bool savePage(const QString& folder, const QString& file) = 0;
    // The file the open page belongs to; empty when no page is open.
    virtual QString openPagePath() const = 0;
    virtual void clearPage() = 0;
    // Inserts text at the caret of the open page (CR dropped, LF starts a
    // paragraph).
    virtual void insertText(QStringView text) = 0;
    virtual void setInputEnabled(bool /*enabled*/) {}
    // Make the library tree the active pane.
    virtual void activateTree() {}
    // Lay out and repaint after an import.
    virtual void refresh() {}
    // The open page differs from its file (the title marks it).
    virtual bool isPageModified() const { return false; }
    // Where the reader is: the page-text offset of the first character in
    // sight (0 at the top), and scrolling back to such a place.
    virtual qsizetype readingOffset() const { return 0; }
    virtual void scrollToTextOffset(qsizetype /*offset*/) {}
};

class ModelPageView final : public PageViewPort {
public:
    explicit ModelPageView(PageModel& page) : page_(page) {}

    void openPage(const QString& folder, const QString& file) override;
    bool savePage(const QString& folder, const QString& file) override;
    QString openPagePath() const override;
    void clearPage() override;
    void insertText(QStringView text) override;

    PageModel& page() const { return page_; }
    // Page files written and writes that failed since construction.
    int writes() const { return writes_; }
    int failedWrites() const { return failedWrites_; }

private:
    PageModel& page_;
    int writes_ = 0;
    int failedWrites_ = 0;
};

} // namespace lumora
