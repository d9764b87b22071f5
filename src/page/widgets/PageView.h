#pragma once

#include "appearance/PageViewHooks.h"
#include "library/PageViewPort.h"
#include "page/PageEditing.h"
#include "page/PageModel.h"
#include "page/PagePainter.h"
#include "page/widgets/QtClipboard.h"
#include "settings/ReaderContext.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

class QMenu;

namespace lumora {

// The page view: holds the open chapter page, draws it over its background
// through an off-screen surface, scrolls it, shows the caret and handles the
// page's own commands and context menu.
class PageView : public QAbstractScrollArea, public PageObserver, public PageViewPort {
    Q_OBJECT
public:
    explicit PageView(ReaderContext& context, QWidget* parent = nullptr);
    ~PageView() override;

    // First initial update: reads the settings and builds the picture
    // catalogs, fits the page width to the client area. Call once the view
    // has its first size.
    void initialUpdate();

    PageModel& page() override { return model_; }
    const PageModel& page() const { return model_; }
    // A page counts as open when the view holds a page model.
    bool hasPage() const { return model_.body != nullptr; }

    // The page operations the main frame and the importer use.
    void openPage(const QString& folder, const QString& path) override;
    bool savePage(const QString& folder, const QString& path) override;
    QString openPagePath() const override;
    void clearPage() override;
    void insertText(QStringView text) override;
    void setInputEnabled(bool enabled) override;
    void activateTree() override { Q_EMIT treeActivationRequested(); }
    void refresh() override;
    bool isPageModified() const override { return hasPage() && model_.isModified(); }
    qsizetype readingOffset() const override;
    void scrollToTextOffset(qsizetype offset) override;
    // Shows a found text: the `length` units from `offset` selected, the
    // caret before them and the view scrolled to them. False when the offset
    // is not on the open page.
    bool showTextRange(qsizetype offset, qsizetype length);
    // Page files written since start, and writes that failed.
    int pageWrites() const { return writes_; }
    int failedPageWrites() const { return failedWrites_; }

    // A command of the view; false when the view has no such command.
    bool handleCommand(int command);

    bool isFullScreenMode() const { return fullScreen_; }

    // Reading mode: keys, paste and the input method leave the page as it
    // is; Space and Shift+Space turn a screen. Remembered in the settings.
    bool readingMode() const { return readingMode_; }
    void setReadingMode(bool on);

    // Runs a change that cuts the page into lines anew, keeping the reader's
    // place: the first character shown stays where it was on the screen, and
    // a caret that was in sight stays in sight.
    void keepingPlace(const std::function<void()>& change);
    // Esc: the flag goes off and the margins follow the size handling.
    void clearFullScreenFlag() { fullScreen_ = false; }

    const ViewTextSettings& textSettings() const { return text_; }
    QString backgroundPicture() const { return text_.backgroundPicture; }

    int scrollX() const;
    int scrollY() const;
    // Scrolls to a logical y, kept within the scroll extent.
    void scrollToY(int y);
    // Places the caret and scrolls it into sight.
    void showCaret();
    // The caret rectangle in window pixels; empty when no caret shows.
    QRect caretRect() const { return caretVisible_ ? caretRect_ : QRect(); }

    void reportInternalError(int kind);
    QString errorLogPath() const;

    QMenu* contextMenu() const { return menu_; }
    // What the appearance dialogs may do to the view.
    PageViewHooks hooks();
    PageEditing& editing() { return editing_; }
    // Drawing time of the last paint, in microseconds (for measurements).
    qint64 lastPaintMicros() const { return lastPaintMicros_; }
    // The off-screen surface as the last paint left it: what the window shows.
    const QImage& surface() const { return surface_; }

Q_SIGNALS:
    // "下一页"/"上一页" of the view go through the library tree.
    void nextPageRequested();
    void previousPageRequested();
    // The frame moves itself so that the view covers the screen, and back.
    void enterFullScreenRequested();
    void leaveFullScreenRequested();
    // After an internal error: the application ends through its main window.
    void closeRequested();
    // The library tree should become the active pane.
    void treeActivationRequested();
    // The open page came to differ from its file, or matches it again.
    void pageModifiedChanged(bool modified);
    void readingModeChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // Tab types a tab character into an open page instead of moving the focus.
    bool focusNextPrevChild(bool next) override;

    // PageObserver
    void repaintRequested() override;
    void inputEnabled(bool enabled) override;
    void surfaceChanged(QSize surface, QSize scrollExtent) override;
    void internalErrorReported(int kind, const QString& kindText) override;
    void modifiedChanged(bool modified) override;
    void batchEnded() override { refresh(); }

private:
    void buildContextMenu();
    bool onlyCaretStrips(const QRegion& region) const;
    void updateScrollBars();
    void relayout();
    void toggleFullScreen();
    void changePageWidth(int delta);
    void randomBars();
    void randomLines();
    void boldParagraph();
    void changeBackground(bool forward);
    bool moveCaret(int key);
    void turnScreen(bool forward);
    const CharCell* firstVisibleCell() const;
    void placeCaret();
    void paintSurface(QPainter& painter, const QRect& exposed);
    void syncClientSize();
    int scrollBarWidth() const;
    void apply(const EditOutcome& outcome);
    void setBackgroundPicture(const QString& picture);

    ReaderContext& context_;
    PageModel model_;
    PagePainter painter_;
    QtClipboard clipboard_;
    PageEditing editing_{model_, clipboard_};
    ViewTextSettings text_;
    QImage surface_;
    // Scroll position the surface was painted at; -1 when it must be painted.
    int surfaceTop_ = -1;
    QMenu* menu_ = nullptr;
    QAction* fullScreenAction_ = nullptr;
    QAction* readingModeAction_ = nullptr;
    bool fullScreen_ = false;
    bool readingMode_ = false;
    bool painting_ = false;
    bool initialised_ = false;
    int wheelRemainder_ = 0;
    QRect caretRect_;
    bool caretVisible_ = false;
    bool caretBlinkOn_ = true;
    QTimer caretTimer_;
    qint64 lastPaintMicros_ = 0;
    int writes_ = 0;
    int failedWrites_ = 0;
    // The page width the reader chose; the view narrows the page below it
    // while the window is too small to show it whole.
    int preferredPageWidth_ = DefaultPageWidth;
    void fitPageWidth();
};

} // namespace lumora
