#pragma once

#include "page/Command.h"
#include "page/PageDisplay.h"
#include "page/PageEditing.h"
#include "page/PageGeometry.h"
#include "page/PageHistory.h"
#include "page/PageModel.h"
#include "page/PagePainter.h"
#include "page/PageViewPort.h"
#include "page/TextConversion.h"
#include "page/TextMark.h"
#include "settings/ReaderSettings.h"

#include <QByteArray>
#include <QObject>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace lumora {

class Clipboard;
class PageWriteBehind;
class ReaderContext;
struct CharCell;

// The open page and what the reader does to it, without widgets: opening and
// saving it, its width, decorations and background, reading mode, caret moves
// and editing, and the error log. A widget shows it through PageDisplay; the
// window follows it through the signals.
class PageController : public QObject, public PageObserver, public PageViewPort {
    Q_OBJECT
public:
    explicit PageController(ReaderContext& context, QObject* parent = nullptr);
    ~PageController() override;
    PageController(const PageController&) = delete;
    PageController& operator=(const PageController&) = delete;

    // The widget showing the page, or none.
    void setDisplay(PageDisplay* display) { display_ = display ? display : noDisplay_.get(); }
    // The client area when no display measures it (tools, tests).
    void setGeometry(const PageGeometry& geometry) { geometry_ = geometry; }
    const PageGeometry& geometry() const { return geometry_; }
    // Copy, cut and paste go through this clipboard (none until one is set).
    void setClipboard(Clipboard& clipboard) { editing_.setClipboard(clipboard); }

    // Reads the settings and builds the picture catalogs, fits the page
    // width to the client area. Once; later calls do nothing.
    void initialUpdate();
    bool initialised() const { return initialised_; }

    ReaderContext& context() const { return context_; }
    PageModel& page() override { return model_; }
    const PageModel& page() const { return model_; }
    // A page counts as open when the model holds a page.
    bool hasPage() const { return model_.body() != nullptr; }
    PagePainter& painter() { return painter_; }
    PageEditing& editing() { return editing_; }

    // ---- the open page ------------------------------------------------------
    void openPage(const QString& folder, const QString& path) override;
    Status savePage(const QString& folder, const QString& path) override;
    void setWritesBehind(bool on) override;
    Status leavePage(const QString& folder, const QString& path) override;
    Status awaitWrites() override;
    QString openPagePath() const override;
    void clearPage() override;
    void insertText(QStringView text) override;
    void setInputEnabled(bool enabled) override;
    void refresh() override;
    bool isPageModified() const override { return hasPage() && model_.isModified(); }
    qsizetype readingOffset() const override;
    void scrollToTextOffset(qsizetype offset) override;
    // Scrolls so that the line holding `offset` is the first in sight (0:
    // the page's top).
    void scrollToPlace(qsizetype offset);
    // Where a bookmark made now points: the first selected character, else
    // the first character in sight; and a line of the text from there.
    struct BookmarkPlace {
        qsizetype offset = 0;
        QString text;
    };
    static constexpr qsizetype BookmarkTextUnits = 40;
    BookmarkPlace bookmarkPlace() const;
    // The open page's bookmarks (page-text offsets, ascending), marked in
    // the margin; opening a page forgets them.
    void setBookmarkOffsets(std::vector<qsizetype> offsets);

    // Shows a found text: the `length` units from `offset` selected, the
    // caret before them and the page scrolled to them. False when the offset
    // is not on the open page.
    bool showTextRange(qsizetype offset, qsizetype length);
    // A mark over the text that leaves the page as it is (the sentence read
    // aloud): drawn by the display, scrolled into sight when it is not. An
    // empty range takes it away; opening or clearing a page does too.
    void setTextMark(TextRange range);
    TextRange textMark() const { return mark_; }
    // Where reading aloud starts: the caret's paragraph when the caret is in
    // sight, otherwise the paragraph of the first line shown.
    qsizetype readAloudStart() const;
    // Page files written since start, and writes that failed.
    int pageWrites() const { return writes_; }
    int failedPageWrites() const { return failedWrites_; }

    // ---- commands -------------------------------------------------------------
    // False when the page leaves the command to the window.
    bool run(Command command);
    // The reader read on past the end (Space, the wheel, auto-scroll).
    void readOn() { Q_EMIT nextPageRequested(); }

    bool isFullScreenMode() const { return fullScreen_; }
    // Esc: the flag goes off and the margins follow the size handling.
    void clearFullScreenFlag() { fullScreen_ = false; }

    // Reading mode: keys, paste and the input method leave the page as it
    // is. Remembered in the settings.
    bool readingMode() const { return readingMode_; }
    void setReadingMode(bool on);

    // ---- 原文 / 简体 / 繁体 ----------------------------------------------------
    // The page shows its text as the file holds it or converted by
    // `converter` (none: as it is); the file keeps its own characters. While
    // a converted view is on the page takes no edits, as in reading mode.
    // The view is remembered in the settings.
    void setConverter(const TextConverter* converter) { converter_ = converter; }
    const TextConverter* converter() const { return converter_; }
    ChineseScript chineseScript() const { return script_; }
    void setChineseScript(ChineseScript script);
    // Nothing the reader does changes the page's text: reading mode or a
    // converted view.
    bool editingLocked() const { return readingMode_ || script_ != ChineseScript::Original; }
    // An offset of the page text as shown, as an offset of the page's own
    // text (its file's), and back: reading places, bookmarks and search hits
    // keep the page's own offsets whatever the view.
    qsizetype originalOffset(qsizetype shownOffset) const;
    qsizetype shownOffset(qsizetype originalOffset) const;
    // Whether the page shows a conversion of its text now.
    bool showsConversion() const { return shown_.has_value(); }

    // "增大页面宽度" (+50) and "减小页面宽度" (-50), within the client area
    // and never below the narrowest page.
    void changePageWidth(int delta);
    // "随机换竖栏" and "随机换横栏": the paragraphs forget their pictures.
    void randomBars();
    void randomLines();

    const ViewTextSettings& textSettings() const { return text_; }
    QString backgroundPicture() const { return text_.backgroundPicture; }
    // The background picture (full path, or empty for none).
    void setBackgroundPicture(const QString& picture);
    // The text size, spacing and face of the page, set in one place: the
    // page and the controller's stored copy change together. True when the
    // text size changed (every character is then measured anew by the
    // caller's re-layout).
    TextStyle textStyle() const { return model_.textStyle(); }
    bool setTextStyle(const TextStyle& style);

    // Runs a change that cuts the page into lines anew, keeping the reader's
    // place: the first character shown stays where it was on the screen, and
    // a caret that was in sight stays in sight.
    void keepingPlace(const std::function<void()>& change);
    // After a re-layout by someone else: caret and scroll range follow.
    void pageLaidOut();
    // Draw the page again.
    void redraw();

    // ---- input from the display ------------------------------------------------
    // The display changed size.
    void resized();
    // A key of the page: caret keys, editing keys, and in reading mode any
    // typing key, which is swallowed. False when the key is not the page's.
    bool keyPress(const QKeyEvent& event);
    void inputMethod(const QInputMethodEvent& event);
    // Mouse events in client pixels.
    void mousePress(const QMouseEvent& event);
    void mouseMove(const QMouseEvent& event);
    void mouseRelease(const QMouseEvent& event);
    void mouseDoubleClick(const QMouseEvent& event);
    // The caret goes to the character at a page point (a right click).
    void placeCaretAt(QPoint pagePoint);

    // ---- internal errors ----------------------------------------------------------
    // Appends the kind to the error log; the known kinds (1 to 3) are
    // announced (internalFault) and end the program.
    void reportInternalError(int kind);
    QString errorLogPath() const;

Q_SIGNALS:
    // Reading went past the page's end: on to the next chapter in the
    // library tree.
    void nextPageRequested();
    // The window moves itself so that the page covers the screen, and back.
    void enterFullScreenRequested();
    void leaveFullScreenRequested();
    // After an internal error: the application ends through its main window.
    void closeRequested();
    // Something the reader should hear of: a page that could not be opened
    // or came damaged, an edit that failed. The controller only tells; the
    // view (or a tool) decides how it is said.
    void problem(const QString& why);
    // A fault inside the program, just logged; closeRequested follows.
    void internalFault();
    // The open page came to differ from its file, or matches it again.
    void pageModifiedChanged(bool modified);
    void readingModeChanged(bool on);
    void chineseScriptChanged(lumora::ChineseScript script);

private:
    Status saveBehind(const QString& path);
    // A converted view shows, and the page would be written to `path`.
    bool showsConversionToWrite(const QString& path) const;
    // The bookmarks' offsets mapped into the text shown, for the margin.
    void showBookmarkMarks();
    // PageObserver
    void repaintRequested() override { redraw(); }
    void inputEnabled(bool enabled) override { setInputEnabled(enabled); }
    void scrollExtentChanged(QSize scrollExtent) override;
    void internalErrorReported(int kind, const QString& kindText) override;
    void modifiedChanged(bool modified) override { Q_EMIT pageModifiedChanged(modified); }
    void batchEnded() override { refresh(); }

    void syncGeometry();
    QPoint scrollPosition() const;
    void toggleFullScreen();
    void relayout();
    void fitPageWidth();
    void boldParagraph();
    void changeBackground(bool forward);
    const CharCell* firstVisibleCell() const;
    void apply(const EditOutcome& outcome);
    // The open page's cells take the converted text of the view, or their
    // own text again; true when lines were cut anew.
    bool showConversion();
    bool showOwnText();
    // Before the page closes: its conversion is forgotten.
    void leaveConversion();
    void lockEditing() { editing_.setReadingMode(editingLocked()); }
    void showCaret();

    ReaderContext& context_;
    PageModel model_;
    PagePainter painter_;
    std::vector<qsizetype> bookmarkOffsets_; // in the page's own text
    std::unique_ptr<Clipboard> noClipboard_;
    PageEditing editing_;
    PageGeometry geometry_;
    // Stands in while no widget shows the page, so that no call asks first.
    std::unique_ptr<PageDisplay> noDisplay_;
    PageDisplay* display_ = nullptr;
    ViewTextSettings text_;
    bool fullScreen_ = false;
    bool readingMode_ = false;
    const TextConverter* converter_ = nullptr;
    ChineseScript script_ = ChineseScript::Original;
    // While the page shows a conversion: its own text and the map from it
    // to what is shown.
    struct ShownConversion {
        QString ownText;
        OffsetMap map;
    };
    std::optional<ShownConversion> shown_;
    // The histories of pages closed in this session, by file, with what the
    // file was when its page closed: a history comes back only to that file.
    struct KeptHistory {
        std::shared_ptr<PageHistory::Kept> history;
        QByteArray fileStamp;
    };
    std::map<QString, KeptHistory> keptHistories_;
    std::deque<QString> keptOrder_; // oldest first
    void keepHistory();
    void restoreHistory();
    bool initialised_ = false;
    int writes_ = 0;
    int failedWrites_ = 0;
    std::unique_ptr<PageWriteBehind> writesBehind_;
    // The page width the reader chose; the page is narrowed below it while
    // the client area is too small to show it whole.
    int preferredPageWidth_ = DefaultPageWidth;
    TextRange mark_;
};

} // namespace lumora
