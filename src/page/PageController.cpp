/*
 * Ties the page model to a display, a clipboard, the painter and the reader's settings. It opens,
 * saves and leaves pages, and can show a Chinese-script conversion in place of the page's own
 * text, with shownOffset and originalOffset mapping offsets between the two. Undo histories of
 * closed pages are kept, keyed by path and checked against a file stamp. Saves either write
 * directly or go to a write-behind thread whose failures surface at the next awaitWrites. Commands
 * and input go through the editing object, and rewraps keep the reader's place on screen.
 */
#include "page/PageController.h"
#include "page/PageWriteBehind.h"

#include "page/Clipboard.h"
#include "page/Layout.h"
#include "page/PageConversion.h"
#include "page/PageFile.h"
#include "page/PageHistory.h"
#include "page/PageOffsets.h"
#include "page/ReadingFonts.h"
#include "page/TextPosition.h"
#include "platform/ErrorLog.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderContext.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <sys/stat.h>

namespace lumora {

namespace {

// NarrowerPage refuses any width at or below this: from 450, a step gives 400, which is refused.
constexpr int NarrowestPage = 400;
// WiderPage and NarrowerPage each move pageWidth by this much.
constexpr int PageWidthStep = 50;
// Pages whose undo history outlives their closing, the last closed first.
constexpr size_t MaxKeptHistories = 30;

// What a page file is now: any write, even one that restores the times,
// changes it (the inode change time cannot be set back).
QByteArray fileStamp(const QString& path)
{
    // Zeroed, so no field is read uninitialised.
    struct stat st {};
    // A failed stat (for example, a missing file) gives an empty stamp, which keepHistory takes as
    // nothing to keep.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Device, inode, size, modification time and change time, with nanoseconds. Two stamps are
    // equal only when every field matches.
    return QByteArray::number(qulonglong(st.st_dev)) + ':' +
           QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

// Visits only the body's direct children. A null body visits nothing.
void forEachParagraph(Chunk* body, const std::function<void(Chunk*)>& visit)
{
    if (!body)
        return;
    for (Chunk* p = body->firstChild; p; p = p->following())
        visit(p);
}

// Until a display hands over the system clipboard, copying and pasting find
// none, as they would on a system without one.
class NoClipboard final : public Clipboard {
public:
    // Every call reports failure or gives nothing, so the editing object sees an unusable
    // clipboard.
    bool open() override { return false; }
    bool empty() override { return false; }
    bool setText(const QString&) override { return false; }
    std::optional<QString> text() override { return std::nullopt; }
    void close() override {}
};

// A page nobody shows (tools, tests): it measures the geometry it is given,
// stays at the top and has no caret to draw.
class NoDisplay final : public PageDisplay {
public:
    // Holds a reference to the controller's own geometry_, so syncGeometry with this display
    // copies geometry_ onto itself.
    explicit NoDisplay(const PageGeometry& geometry) : geometry_(geometry) {}
    PageGeometry geometry() const override { return geometry_; }
    void redraw() override {}
    void updateScrollRange() override {}
    void showCaret() override {}
    void placeCaret() override {}
    void hideCaret() override {}
    bool caretShown() const override { return false; }
    bool caretInSight() const override { return false; }
    QPoint scrollPosition() const override { return {}; }
    void scrollToY(int) override {}
    void setInputEnabled(bool) override {}

private:
    const PageGeometry& geometry_;
};

} // namespace

PageController::PageController(ReaderContext& context, QObject* parent)
    : QObject(parent), context_(context),
      painter_(context.settings, context.colours, context.catalogs),
      noClipboard_(std::make_unique<NoClipboard>()), editing_(model_, *noClipboard_),
      noDisplay_(std::make_unique<NoDisplay>(geometry_)), display_(noDisplay_.get())
{
    // The destructor clears this again, so the model keeps no pointer to a destroyed controller.
    model_.setObserver(this);
    // Layout measures half-width characters in the faces they are drawn in.
    model_.setMetrics(&painter_);
}

PageController::~PageController()
{
    model_.setObserver(nullptr);
}

void PageController::syncGeometry()
{
    // Callers run this before reading geometry_, so margins and widths use the display's current
    // size.
    geometry_ = display_->geometry();
    model_.setBodyWidth(geometry_.clientWidth);
}

QPoint PageController::scrollPosition() const
{
    return display_->scrollPosition();
}

void PageController::redraw()
{
    display_->redraw();
}

void PageController::showCaret()
{
    display_->showCaret();
}

void PageController::pageLaidOut()
{
    // The scroll range is brought up to date before the caret is shown and the page repainted.
    display_->updateScrollRange();
    showCaret();
    redraw();
}

void PageController::initialUpdate()
{
    // Later calls do nothing.
    if (initialised_)
        return;
    initialised_ = true;
    // A 100 by 100 extent is set before any page is laid out.
    model_.setScrollExtent(QSize(100, 100));
    syncGeometry();
    // Input stays off until something enables it again.
    setInputEnabled(false);
    ReaderSettings& settings = context_.settings;
    loadReaderSettings(context_.appDir(), settings, text_, context_.catalogs);
    model_.setTextStyle(text_.style());
    model_.setPageWidth(settings.pageWidth);
    // fitPageWidth narrows the shown width to the window but returns to this one when the window
    // grows.
    preferredPageWidth_ = settings.pageWidth;
    // A small window narrows the page shown, never the width the reader
    // chose: the settings keep that one.
    updateMarginAtStart(model_, geometry_);
    // An out-of-range setting takes the nearest of the three scripts: 5 gives 2, and -1 gives 0.
    script_ = ChineseScript(std::clamp(settings.chineseScript, 0, 2));
    setReadingMode(settings.readingMode);
    display_->updateScrollRange();
}

// ---- the open page ----------------------------------------------------------

void PageController::keepHistory()
{
    // Only a page with a path whose file can be stamped keeps its history.
    if (!hasPage() || model_.pagePath().isEmpty())
        return;
    const QByteArray stamp = fileStamp(model_.pagePath());
    if (stamp.isEmpty())
        return;
    // A null result means there is nothing to keep.
    std::shared_ptr<PageHistory::Kept> kept = model_.history().keep();
    if (!kept)
        return;
    const QString path = model_.pagePath();
    // Removing the path and pushing it again puts it last. Trimming drops from the front, so the
    // 31st kept path pushes out the one kept longest ago.
    std::erase(keptOrder_, path);
    keptOrder_.push_back(path);
    keptHistories_[path] = {std::move(kept), stamp};
    while (keptOrder_.size() > MaxKeptHistories) {
        keptHistories_.erase(keptOrder_.front());
        keptOrder_.pop_front();
    }
}

void PageController::restoreHistory()
{
    // The entry is removed whether or not it is restored, so a history that no longer fits its
    // file is dropped.
    const auto found = keptHistories_.find(model_.pagePath());
    if (found == keptHistories_.end())
        return;
    KeptHistory kept = std::move(found->second);
    keptHistories_.erase(found);
    std::erase(keptOrder_, model_.pagePath());
    // Only onto the very file it was kept with: a file changed since would
    // be undone into something it never was.
    if (hasPage() && !model_.damaged() && fileStamp(model_.pagePath()) == kept.fileStamp)
        model_.history().restore(std::move(kept.history));
}

// leaveConversion runs before keepHistory so the kept history goes with the own-text cells.
// restoreHistory runs before showConversion, so the restored history lands on the own text too.
void PageController::openPage(const QString& folder, const QString& path)
{
    syncGeometry();
    leaveConversion();
    keepHistory();
    // The window hands the new page's over.
    bookmarkOffsets_.clear();
    painter_.setBookmarkOffsets({});
    mark_ = {};
    // A failed or damaged open is reported, but the steps below still run.
    if (const Status opened = lumora::openPage(model_, folder, path); !opened)
        Q_EMIT problem(opened.why());
    else if (model_.damaged())
        Q_EMIT problem(damagedPageMessage(path));
    restoreHistory();
    // Layout is needed only when the conversion replaced the page's text; an in-place swap keeps
    // every cell's box.
    if (showConversion())
        layoutPage(model_);
    display_->updateScrollRange();
    // A page opens at its top; a remembered place is the caller's to scroll
    // to.
    display_->scrollToY(0);
    showCaret();
    redraw();
}

Status PageController::savePage(const QString& /*folder*/, const QString& path)
{
    // Only the page's own text is ever written: a page that will be written
    // shows it for the write, and its conversion again after.
    const bool reconvert = showsConversionToWrite(path);
    if (reconvert && showOwnText())
        layoutPage(model_);
    Status saved;
    if (writesBehind_) {
        saved = saveBehind(path);
    } else if (const Result<SaveOutcome> written = savePageFile(model_, path); !written) {
        ++failedWrites_;
        saved = Status::failure(written.why());
    } else {
        // Only a Written outcome is counted; other outcomes count nothing.
        writes_ += *written == SaveOutcome::Written ? 1 : 0;
    }
    // The conversion comes back after the write. Layout and repaint happen only if it recut the
    // page.
    if (reconvert && showConversion()) {
        layoutPage(model_);
        pageLaidOut();
    }
    return saved;
}

bool PageController::showsConversionToWrite(const QString& path) const
{
    // A page showing its own text never needs switching.
    return shown_ && (model_.isModified() || !QFileInfo::exists(path) || model_.damaged());
}

Status PageController::saveBehind(const QString& path)
{
    // A write in hand that failed is not passed over: this save fails with
    // it (the wait counted it).
    if (const Status before = awaitWrites(); !before)
        return before;
    // The document is taken now, while the page is here.
    const Result<std::optional<QString>> document = pageDocumentToSave(model_, path);
    if (!document) {
        ++failedWrites_;
        return Status::failure(document.why());
    }
    if (*document) {
        // The document is moved to the thread, and the page is marked saved at once. A failed
        // write shows up only at the next awaitWrites.
        writesBehind_->start(std::move(**document), path);
        pageSaved(model_);
    }
    return {};
}

Status PageController::leavePage(const QString& folder, const QString& path)
{
    // Without write-behind, the base class leaves the page.
    if (!writesBehind_)
        return PageViewPort::leavePage(folder, path);
    // A write still in hand that failed keeps this page open.
    if (const Status before = awaitWrites(); !before)
        return before;
    // The page goes whole to the writing thread, which writes its document
    // there while the next page fills here. Its undo history goes with it:
    // an import's pages have none worth keeping.
    if (showsConversionToWrite(path))
        showOwnText();
    const Result<bool> needed = pageNeedsWriting(model_, path);
    if (!needed) {
        ++failedWrites_;
        return Status::failure(needed.why());
    }
    if (*needed) {
        // The content is handed over before the write starts. clearPage then empties the model
        // either way.
        model_.handContentTo(writesBehind_->page());
        writesBehind_->startPage(path);
    }
    clearPage();
    return {};
}

void PageController::setWritesBehind(bool on)
{
    // Turning it on twice, or off twice, does nothing.
    if (on && !writesBehind_) {
        writesBehind_ = std::make_unique<PageWriteBehind>();
    } else if (!on && writesBehind_) {
        // A failure nobody waited for still counts.
        awaitWrites();
        writesBehind_.reset();
    }
}

Status PageController::awaitWrites()
{
    if (!writesBehind_)
        return {};
    // No optional means no write was pending, so there is nothing to count.
    const std::optional<Status> written = writesBehind_->finish();
    if (!written)
        return {};
    // The failure is counted here once and returned to the caller.
    if (!*written) {
        ++failedWrites_;
        return *written;
    }
    ++writes_;
    return {};
}

QString PageController::openPagePath() const
{
    return hasPage() ? model_.pagePath() : QString();
}

void PageController::insertText(QStringView text)
{
    if (!hasPage())
        return;
    // Text comes in as it is (an import): into the page's own text.
    showOwnText();
    {
        // The scope closes before the caret is shown. Inside a batch, showing and repainting are
        // left out.
        EditScope edit(model_, EditKind::Insert, caretParagraph(model_));
        model_.insertText(text);
    }
    if (!model_.inBatch()) {
        showCaret();
        redraw();
    }
}

void PageController::refresh()
{
    if (!hasPage())
        return;
    // Its result is not used: the page is laid out anyway.
    showConversion();
    layoutPage(model_);
    model_.notifySurface();
    pageLaidOut();
}

void PageController::clearPage()
{
    // The same order as openPage: own text back, history kept, then the model emptied.
    leaveConversion();
    keepHistory();
    mark_ = {};
    model_.clearPage();
    painter_.resetAlternation();
    display_->hideCaret();
    redraw();
}

void PageController::setInputEnabled(bool enabled)
{
    display_->setInputEnabled(enabled);
}

qsizetype PageController::readingOffset() const
{
    // At the very top the offset is 0 without a search. Otherwise it is the first visible cell's
    // offset, mapped to the file's text and clamped at 0.
    const CharCell* first = hasPage() && scrollPosition().y() > 0 ? firstVisibleCell() : nullptr;
    return first ? std::max<qsizetype>(0, originalOffset(textOffsetOf(model_, first))) : 0;
}

void PageController::scrollToTextOffset(qsizetype offset)
{
    // An offset of 0 or below leaves the scroll where it is.
    if (offset <= 0 || !hasPage())
        return;
    const CellPlace place = cellAtTextOffset(model_, shownOffset(offset));
    if (place.block)
        display_->scrollToY(place.block->y);
}

void PageController::scrollToPlace(qsizetype offset)
{
    if (!hasPage())
        return;
    const CellPlace place =
        offset > 0 ? cellAtTextOffset(model_, shownOffset(offset)) : CellPlace{};
    display_->scrollToY(place.block ? int(place.block->y) : 0);
}

PageController::BookmarkPlace PageController::bookmarkPlace() const
{
    if (!hasPage())
        return {};
    // Bookmarks keep offsets in the file's own text; the page may show it
    // converted.
    const qsizetype selected = firstSelectedOffset(model_);
    const qsizetype shown = selected >= 0 ? selected : shownOffset(readingOffset());
    return {originalOffset(shown), textLineFrom(model_, shown, BookmarkTextUnits)};
}

void PageController::setBookmarkOffsets(std::vector<qsizetype> offsets)
{
    bookmarkOffsets_ = std::move(offsets);
    showBookmarkMarks();
}

void PageController::showBookmarkMarks()
{
    // Each offset is mapped into the shown text. Nothing is repainted when the marks are
    // unchanged.
    std::vector<qsizetype> shown = bookmarkOffsets_;
    for (qsizetype& offset : shown)
        offset = shownOffset(offset);
    if (shown == painter_.bookmarkOffsets())
        return;
    painter_.setBookmarkOffsets(std::move(shown));
    redraw();
}

bool PageController::showTextRange(qsizetype offset, qsizetype length)
{
    if (!hasPage())
        return false;
    // The length is taken in the shown text, end minus start, because a conversion may change
    // lengths.
    const qsizetype shownStart = shownOffset(offset);
    const CharCell* first =
        selectTextRange(model_, shownStart, shownOffset(offset + length) - shownStart);
    if (!first)
        return false;
    syncGeometry();
    const int top = scrollPosition().y();
    const int height = geometry_.clientHeight;
    const int y = int(first->y);
    // A hit out of sight comes to a third of the way down, with the lines
    // before it as its context.
    if (y < top || y + 2 * model_.textSize() > top + height)
        display_->scrollToY(y - height / 3);
    showCaret();
    model_.requestRepaint();
    redraw();
    return true;
}

void PageController::setTextMark(TextRange range)
{
    // Without a page, any mark is cleared.
    if (!hasPage())
        range = {};
    // An unchanged mark needs no scroll or repaint.
    if (range == mark_)
        return;
    mark_ = range;
    const std::vector<QRect> boxes = textRangeRects(model_, range);
    if (!boxes.empty()) {
        syncGeometry();
        const int top = scrollPosition().y();
        const int height = geometry_.clientHeight;
        const int first = boxes.front().top();
        const int last = boxes.back().bottom();
        // A mark out of sight comes a third of the way down, with the lines
        // before it to show where it stands; one taller than the screen
        // starts near the top.
        if (first < top || last > top + height) {
            // With height 600, a mark from 2000 to 2100 leaves room 500, more than 200, so the
            // view scrolls to 1800. A mark from 2000 to 2500 leaves 100, so it scrolls to 1950. A
            // taller mark gives negative room and scrolls to its first line.
            const int room = height - (last - first);
            display_->scrollToY(room > height / 3 ? first - height / 3
                                                  : first - std::max(0, room / 2));
        }
    }
    redraw();
}

qsizetype PageController::readAloudStart() const
{
    if (!hasPage())
        return 0;
    // The caret is used when it is in sight, otherwise the first visible cell. Reading starts at
    // the first cell of that cell's paragraph.
    const CharCell* from =
        display_->caretInSight() && model_.caret() ? model_.caret() : firstVisibleCell();
    Chunk* paragraph = from ? model_.paragraphOf(from->owner) : nullptr;
    Chunk* firstLine = paragraph ? PageModel::firstBlock(paragraph) : nullptr;
    if (!firstLine || !firstLine->firstCell)
        return 0;
    return std::max<qsizetype>(0, textOffsetOf(model_, firstLine->firstCell));
}

// ---- commands -----------------------------------------------------------------

bool PageController::run(Command command)
{
    using enum Command;
    // True means the page took the command, even when it did nothing.
    switch (command) {
    case FullScreen:
        toggleFullScreen();
        return true;
    case NextBackground:
    case PrevBackground:
        changeBackground(command == NextBackground);
        return true;
    case RandomBars:
        randomBars();
        return true;
    case RandomLines:
        randomLines();
        return true;
    case Bold:
        // Reading changes nothing, however the command comes.
        if (!editingLocked())
            boldParagraph();
        return true;
    case WiderPage:
        changePageWidth(PageWidthStep);
        return true;
    case NarrowerPage:
        changePageWidth(-PageWidthStep);
        return true;
    case SelectAll:
    case Copy:
    case Cut:
    case Paste:
    case ExtendUp:
    case ExtendDown:
    case Undo:
    case Redo:
        // Edit commands reach the editing object only when a page is open.
        if (hasPage())
            apply(editing_.command(command));
        return true;
    case ReadingMode:
        setReadingMode(!readingMode_);
        return true;
    case OriginalScript:
        setChineseScript(ChineseScript::Original);
        return true;
    case SimplifiedScript:
        setChineseScript(ChineseScript::Simplified);
        return true;
    case TraditionalScript:
        setChineseScript(ChineseScript::Traditional);
        return true;
    case ExtendLeft:
    case ExtendRight:
    case FontMenu:
        return true; // keys held for the page, without an action
    // The window passes unknown commands on.
    default:
        return false; // another pane's
    }
}

void PageController::toggleFullScreen()
{
    // The flag flips before the signal, and relayout reads it for the margin.
    fullScreen_ = !fullScreen_;
    if (fullScreen_)
        Q_EMIT enterFullScreenRequested();
    else
        Q_EMIT leaveFullScreenRequested();
    relayout();
}

void PageController::relayout()
{
    syncGeometry();
    // Full screen has its own margin; otherwise the margin is centred with a lower bound.
    if (fullScreen_) {
        model_.setMarginLeft(fullScreenMargin(model_, geometry_));
    } else {
        model_.setMarginLeft(marginFor(model_, geometry_, true));
    }
    // Inside a batch the margin changes but the layout waits. The scroll range, caret and repaint
    // still follow.
    if (hasPage() && !model_.inBatch()) {
        layoutPage(model_);
        model_.notifySurface();
    }
    pageLaidOut();
}

void PageController::changePageWidth(int delta)
{
    syncGeometry();
    // With a client width of 1200, a page of 1150 cannot widen to 1200, so the page stays narrower
    // than the client area.
    const int w = model_.pageWidth() + delta;
    if (delta > 0 && w >= geometry_.clientWidth)
        return;
    if (delta < 0 && w <= NarrowestPage)
        return;
    model_.setPageWidth(w);
    preferredPageWidth_ = w;
    // The new width becomes both the preferred width and the stored setting.
    context_.settings.pageWidth = w;
    model_.setMarginLeft(marginFor(model_, geometry_, false));
    model_.clearSelection();
    if (hasPage())
        keepingPlace([this] { rewrapAll(model_); });
    display_->updateScrollRange();
    redraw();
}

void PageController::setReadingMode(bool on)
{
    readingMode_ = on;
    context_.settings.readingMode = on;
    // lockEditing runs on every change of the mode.
    lockEditing();
    Q_EMIT readingModeChanged(on);
}

void PageController::setChineseScript(ChineseScript script)
{
    // The setting is stored even when the script is already shown.
    context_.settings.chineseScript = int(script);
    if (script == script_)
        return;
    script_ = script;
    lockEditing();
    if (hasPage()) {
        // The own text comes back before the new conversion, so a conversion always starts from
        // the file's text.
        keepingPlace([this] {
            model_.clearSelection();
            showOwnText();
            showConversion();
            layoutPage(model_);
            model_.notifySurface();
        });
        // Bookmark offsets are in the file's text, so their marks move with the newly shown text.
        showBookmarkMarks(); // the same places, in the text shown now
    }
    Q_EMIT chineseScriptChanged(script);
}

bool PageController::showConversion()
{
    // There is nothing to show while a conversion is already shown, for a script with no
    // direction, without a converter or without a body.
    const std::optional<ConversionDirection> direction = conversionFor(script_);
    if (shown_ || !direction || !converter_ || !model_.body())
        return false;
    PageCells own = pageCells(model_);
    ConvertedText converted = converter_->convert(own.text, *direction);
    // shown_ stays empty, so offsets map one to one.
    if (converted.text == own.text)
        return false; // nothing to show differently
    // When the map keeps lengths, an in-place swap of units is tried first. Only when that is not
    // possible is the whole text replaced, and only that replacement can make recut true.
    const bool recut =
        !(converted.map.keepsLengths() && replaceUnitsInPlace(own, converted.text)) &&
        replacePageText(model_, converted.text, converted.map);
    // The own text and the map are kept to undo the conversion and to map offsets.
    shown_ = ShownConversion{std::move(own.text), std::move(converted.map)};
    return recut;
}

bool PageController::showOwnText()
{
    if (!shown_)
        return false;
    // shown_ is emptied before anything else, so it is empty after this call even when there is no
    // body.
    const ShownConversion shown = std::move(*shown_);
    shown_.reset();
    if (!model_.body())
        return false;
    // The inverted map leads from the shown text back to the own text.
    if (shown.map.keepsLengths() && replaceUnitsInPlace(pageCells(model_), shown.ownText))
        return false;
    return replacePageText(model_, shown.ownText, shown.map.inverted());
}

void PageController::leaveConversion()
{
    // A page that goes keeps only its history, which was made from its own
    // text: the cells go back to it only when there is a history to keep.
    if (model_.history().canUndo() || model_.history().canRedo())
        showOwnText();
    else
        shown_.reset();
}

qsizetype PageController::originalOffset(qsizetype shownOffset) const
{
    // Without a conversion the two offsets are the same.
    return shown_ ? shown_->map.toOriginal(shownOffset) : shownOffset;
}

qsizetype PageController::shownOffset(qsizetype originalOffset) const
{
    return shown_ ? shown_->map.toConverted(originalOffset) : originalOffset;
}

void PageController::fitPageWidth()
{
    // Never wider than the client area shows, so no text hides behind a
    // horizontal scroll bar; back to the chosen width when it grows again.
    const int width =
        std::max(model_.textSize() * 4, limitPageWidth(preferredPageWidth_, geometry_.clientWidth));
    if (width == model_.pageWidth())
        return;
    model_.setPageWidth(width);
    model_.setMarginLeft(marginFor(model_, geometry_, true));
    // Inside a batch only the width and margin change, with no rewrap.
    if (hasPage() && !model_.inBatch())
        keepingPlace([this] { rewrapAll(model_); });
}

void PageController::resized()
{
    syncGeometry();
    // Before initialUpdate only the scroll range follows the new size.
    if (!initialised_) {
        display_->updateScrollRange();
        return;
    }
    // In full screen the width is left alone and only the margin and layout are redone.
    if (fullScreen_) {
        relayout();
        return;
    }
    fitPageWidth();
    // updateMargin measures the body and repaints.
    updateMargin(model_, geometry_);
    display_->updateScrollRange();
    if (display_->caretShown())
        display_->placeCaret();
}

const CharCell* PageController::firstVisibleCell() const
{
    const CharCell* found = nullptr;
    const int top = scrollPosition().y();
    // The first line whose bottom lies below the view's top and which has a cell. The visitor
    // returns false once that cell is found.
    forEachBlock(model_.body(), [&](Chunk* line) {
        if (line->bottom <= top || !line->firstCell)
            return true;
        found = line->firstCell;
        return false;
    });
    return found;
}

void PageController::keepingPlace(const std::function<void()>& change)
{
    // Without a page, or inside a batch, the change runs with no place kept.
    if (!hasPage() || model_.inBatch()) {
        change();
        return;
    }
    const bool caretInSight = display_->caretInSight();
    const CharCell* first = firstVisibleCell();
    // The place is kept as a text position, not a cell, so it can be found again after the change.
    // With a cell at y 1240 and scroll 1200 the offset is 40; if the cell moves to 1500, the view
    // scrolls to 1460.
    const TextPos anchor = positionOf(model_, first);
    const int offset = first ? int(first->y) - scrollPosition().y() : 0;
    change();
    display_->updateScrollRange();
    if (const CharCell* again = anchor.valid() ? cellAt(model_, anchor) : nullptr)
        display_->scrollToY(int(again->y) - offset);
    // A caret that was in sight is shown again; otherwise one that exists is only placed.
    if (caretInSight) {
        display_->showCaret();
    } else if (display_->caretShown() || model_.caret()) {
        display_->placeCaret();
    }
    redraw();
}

void PageController::randomBars()
{
    if (!hasPage())
        return;
    // Both the shared index and every paragraph's index are set to -1.
    context_.settings.commonBarIndex = -1;
    forEachParagraph(model_.body(), [](Chunk* p) { p->barIndex = -1; });
    redraw();
}

void PageController::randomLines()
{
    if (!hasPage())
        return;
    ReaderSettings& s = context_.settings;
    // Scope 0 covers lines, 1 covers separators and 2 covers both.
    const bool lines = s.randomLineScope == 0 || s.randomLineScope == 2;
    const bool separators = s.randomLineScope == 1 || s.randomLineScope == 2;
    if (lines)
        s.commonLineIndex = -1;
    if (separators)
        s.commonSeparatorIndex = -1;
    forEachParagraph(model_.body(), [&](Chunk* p) {
        if (lines)
            p->linePictureIndex = -1;
        if (separators)
            p->separatorIndex = -1;
    });
    redraw();
}

void PageController::boldParagraph()
{
    if (!model_.current())
        return;
    Chunk* paragraph = model_.paragraphOf(model_.current());
    if (!paragraph) {
        // Kind 1 is among the kinds that close the page, as reportInternalError shows.
        reportInternalError(1);
        return;
    }
    {
        EditScope edit(model_, EditKind::Bold, caretParagraph(model_));
        // Set inside the scope, so the change belongs to this Bold edit.
        paragraph->fontName = ReadingFonts::boldName();
    }
    if (model_.inBatch())
        return;
    layoutPage(model_);
    model_.notifySurface();
    showCaret();
    redraw();
}

void PageController::changeBackground(bool forward)
{
    const PictureCatalogs& catalogs = context_.catalogs;
    const std::optional<QString> picture = forward ? catalogs.nextBackground(context_.settings)
                                                   : catalogs.previousBackground(context_.settings);
    if (picture)
        setBackgroundPicture(*picture);
}

void PageController::setBackgroundPicture(const QString& picture)
{
    text_.backgroundPicture = picture;
    redraw();
}

bool PageController::setTextStyle(const TextStyle& style)
{
    // Tells the caller whether the size changed, so it can resize the text.
    const bool sizeChanged = model_.textSize() != style.textSize;
    model_.setTextStyle(style);
    // text_ takes the style as the model holds it after setting.
    text_.setStyle(model_.textStyle());
    return sizeChanged;
}

void PageController::apply(const EditOutcome& outcome)
{
    if (!outcome.failure.isEmpty())
        Q_EMIT problem(outcome.failure);
    // A failure is reported even when the outcome was not handled.
    if (!outcome.handled || model_.inBatch())
        return;
    if (outcome.showCaret)
        showCaret();
    // Showing the caret also brings a scroll-range update and a repaint.
    if (outcome.repaint || outcome.showCaret) {
        display_->updateScrollRange();
        redraw();
    }
}

// ---- input ----------------------------------------------------------------------

bool PageController::keyPress(const QKeyEvent& event)
{
    const int key = event.key();
    // The keypad flag is masked, so keypad arrows count as arrows without modifiers.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool caretKey =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (caretKey && mods == Qt::NoModifier) {
        if (!model_.selection().empty()) {
            model_.clearSelection();
            redraw();
        }
        // The bracket pair is compared before and after the move, so the page repaints only when
        // it changes.
        const BracketPair before = bracketPairAround(model_);
        if (hasPage())
            moveCaret(model_, key);
        // The bracket pair around the caret is drawn on the page itself.
        if (bracketPairAround(model_) != before)
            redraw();
        showCaret();
        return true;
    }
    // Without a page every other key goes unhandled by the editing object.
    const EditOutcome outcome = hasPage() ? editing_.keyPress(event) : EditOutcome{};
    if (outcome.handled) {
        apply(outcome);
        return true;
    }
    // A key that would type into the page types nothing while reading, and
    // goes nowhere else either.
    return editingLocked() && hasPage() &&
           !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           (!event.text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete);
}

void PageController::inputMethod(const QInputMethodEvent& event)
{
    if (hasPage())
        apply(editing_.inputMethod(event));
}

void PageController::mousePress(const QMouseEvent& event)
{
    if (hasPage())
        apply(editing_.mousePress(event, scrollPosition()));
}

void PageController::mouseMove(const QMouseEvent& event)
{
    if (hasPage())
        apply(editing_.mouseMove(event, scrollPosition()));
}

void PageController::mouseRelease(const QMouseEvent& event)
{
    // Only the left button ends a press here.
    if (hasPage() && event.button() == Qt::LeftButton)
        apply(editing_.mouseRelease(event, scrollPosition()));
}

void PageController::mouseDoubleClick(const QMouseEvent& event)
{
    if (hasPage() && event.button() == Qt::LeftButton)
        apply(editing_.mouseDoubleClick(event, scrollPosition()));
}

void PageController::placeCaretAt(QPoint pagePoint)
{
    if (!hasPage())
        return;
    // A point on no line or no cell leaves the caret where it is.
    Chunk* block = hitBlock(model_, pagePoint);
    CharCell* cell = block ? hitCell(model_, block, pagePoint.x()) : nullptr;
    if (!cell)
        return;
    const BracketPair before = bracketPairAround(model_);
    model_.setCurrent(block);
    model_.setCaret(cell);
    if (bracketPairAround(model_) != before)
        redraw();
    showCaret();
}

// ---- internal errors ----------------------------------------------------------

QString PageController::errorLogPath() const
{
    return context_.errorLogPath();
}

void PageController::reportInternalError(int kind)
{
    // The page path and the kind's text make one log entry.
    const QString entry =
        model_.pagePath() + QStringLiteral("错误类型：") + internalErrorKindText(kind);
    ErrorLog(errorLogPath()).append(entry);
    // Every kind is logged. Only kinds 1 to 3 signal a fault and ask for the page to close.
    if (kind < 1 || kind > 3)
        return;
    Q_EMIT internalFault();
    Q_EMIT closeRequested();
}

void PageController::internalErrorReported(int kind, const QString&)
{
    // The message text is not used; only the kind counts.
    reportInternalError(kind);
}

void PageController::scrollExtentChanged(QSize)
{
    // The scroll bars follow any new extent the model reports.
    display_->updateScrollRange();
}

} // namespace lumora
