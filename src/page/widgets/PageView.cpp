#include "page/widgets/PageView.h"

#include "appearance/widgets/AppearanceDialog.h"
#include "appearance/widgets/ParagraphFontDialog.h"
#include "appearance/widgets/TextPresetDialog.h"
#include "frame/Commands.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/PageHistory.h"
#include "page/PageOffsets.h"
#include "page/PagePainter.h"
#include "page/TextPosition.h"
#include "platform/Messages.h"
#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <functional>

namespace lumora {

namespace {

constexpr int LineStep = 10;   // pixels per scroll-bar arrow click
constexpr int WheelNotch = 25; // pixels per wheel notch
constexpr int NarrowestPage = 400;
constexpr int PageWidthStep = 50;

void forEachParagraph(Chunk* body, const std::function<void(Chunk*)>& visit)
{
    if (!body)
        return;
    for (Chunk* p = body->firstChild; p; p = p->following())
        visit(p);
}

} // namespace

PageView::PageView(ReaderContext& context, QWidget* parent)
    : QAbstractScrollArea(parent), context_(context),
      painter_(context.settings, context.colours, context.catalogs)
{
    model_.setObserver(this);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every paint covers the whole viewport from the off-screen surface, so
    // the background is never erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    verticalScrollBar()->setSingleStep(LineStep);
    horizontalScrollBar()->setSingleStep(LineStep);
    const int flash = QApplication::cursorFlashTime();
    caretTimer_.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&caretTimer_, &QTimer::timeout, this, [this] {
        caretBlinkOn_ = !caretBlinkOn_;
        if (caretVisible_)
            viewport()->update(caretRect_);
    });
    buildContextMenu();
    setAttribute(Qt::WA_InputMethodEnabled);
    setEnabled(false); // until a page is open
}

PageView::~PageView()
{
    model_.setObserver(nullptr);
}

int PageView::scrollBarWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void PageView::syncClientSize()
{
    // Before the first resize event of a hidden window the viewport still
    // has its default size; the view's own rectangle is already right.
    const bool laidOut =
        testAttribute(Qt::WA_WState_Visible) || !testAttribute(Qt::WA_PendingResizeEvent);
    const QSize client = laidOut ? viewport()->size() : contentsRect().size();
    model_.clientWidth = client.width();
    model_.clientHeight = client.height();
    model_.scrollBarWidth = scrollBarWidth();
}

void PageView::initialUpdate()
{
    if (initialised_)
        return;
    initialised_ = true;
    model_.scrollExtent = QSize(100, 100);
    syncClientSize();
    setEnabled(false);
    ReaderSettings& settings = context_.settings;
    loadReaderSettings(context_.appDir(), settings, text_, context_.catalogs);
    model_.textSize = text_.textSize;
    model_.rowSpacing = text_.rowSpacing;
    model_.paraSpacing = text_.paraSpacing;
    model_.viewFontName = text_.fontName.left(99);
    model_.pageWidth = settings.nPageWidth;
    preferredPageWidth_ = settings.nPageWidth;
    updateMarginAtStart(model_);
    settings.nPageWidth = model_.pageWidth;
    setReadingMode(settings.bReadMode != 0);
    updateScrollBars();
}

void PageView::buildContextMenu()
{
    using namespace cmd;
    menu_ = new QMenu(this);
    auto add = [this](const QString& label, int command) {
        QAction* a = menu_->addAction(label);
        connect(a, &QAction::triggered, this, [this, command] { handleCommand(command); });
        return a;
    };
    fullScreenAction_ = add(QStringLiteral("全屏模式"), FullScreen);
    fullScreenAction_->setCheckable(true);
    readingModeAction_ = add(QStringLiteral("阅读模式"), ReadingMode);
    readingModeAction_->setCheckable(true);
    menu_->addSeparator();
    add(QStringLiteral("上一页"), ViewPrevPage);
    add(QStringLiteral("下一页"), ViewNextPage);
    menu_->addSeparator();
    add(QStringLiteral("配色设置"), Colours);
    add(QStringLiteral("下一个背景"), NextBackground);
    add(QStringLiteral("上一个背景"), PrevBackground);
    add(QStringLiteral("随机换竖栏"), RandomBars);
    add(QStringLiteral("随机换横栏"), RandomLines);
    menu_->addSeparator();
    add(QStringLiteral("字体设置"), FontDialog);
    add(QStringLiteral("粗体"), Bold);
    add(QStringLiteral("字体"), FontMenu)->setEnabled(false);
    menu_->addSeparator();
    add(QStringLiteral("预设置"), Preset);
}

// ---- page operations ------------------------------------------------------

void PageView::openPage(const QString& folder, const QString& path)
{
    syncClientSize();
    lumora::openPage(model_, folder, path);
    updateScrollBars();
    showCaret();
    viewport()->update();
}

bool PageView::savePage(const QString& /*folder*/, const QString& path)
{
    const SaveOutcome outcome = savePageFile(model_, path);
    writes_ += outcome == SaveOutcome::Written ? 1 : 0;
    failedWrites_ += outcome == SaveOutcome::Failed ? 1 : 0;
    return outcome != SaveOutcome::Failed;
}

QString PageView::openPagePath() const
{
    return hasPage() ? model_.pagePath : QString();
}

void PageView::insertText(QStringView text)
{
    if (!hasPage())
        return;
    {
        EditScope edit(model_, EditKind::Insert, caretParagraph(model_));
        model_.insertText(text);
    }
    if (!model_.inBatch()) {
        showCaret();
        viewport()->update();
    }
}

void PageView::refresh()
{
    if (!hasPage())
        return;
    layoutPage(model_);
    model_.notifySurface();
    updateScrollBars();
    showCaret();
    viewport()->update();
}

void PageView::clearPage()
{
    model_.clearPage();
    painter_.resetAlternation();
    caretVisible_ = false;
    caretTimer_.stop();
    viewport()->update();
}

void PageView::setInputEnabled(bool enabled)
{
    setEnabled(enabled);
}

// ---- commands -------------------------------------------------------------

bool PageView::handleCommand(int command)
{
    using namespace cmd;
    switch (command) {
    case FullScreen:
        toggleFullScreen();
        return true;
    case ViewNextPage:
        Q_EMIT nextPageRequested();
        return true;
    case ViewPrevPage:
        Q_EMIT previousPageRequested();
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
        boldParagraph();
        return true;
    case WiderPage:
        changePageWidth(PageWidthStep);
        return true;
    case NarrowerPage:
        changePageWidth(-PageWidthStep);
        return true;
    case Colours:
        openColourDialog(this, hooks());
        return true;
    case FontDialog:
        if (hasPage())
            runFontDialog(this, hooks());
        return true;
    case Preset:
        runPresetDialog(this, hooks());
        return true;
    case SelectAll:
    case Copy:
    case Cut:
    case Paste:
    case ExtendUp:
    case ExtendDown:
    case Undo:
    case Redo:
        if (hasPage())
            apply(editing_.command(command));
        return true;
    case ReadingMode:
        setReadingMode(!readingMode_);
        return true;
    case ExtendLeft:
    case ExtendRight:
    case FontMenu:
        return true; // taken, without an action
    default:
        return false;
    }
}

void PageView::toggleFullScreen()
{
    if (!fullScreen_) {
        fullScreen_ = true;
        fullScreenAction_->setChecked(true);
        Q_EMIT enterFullScreenRequested();
    } else {
        fullScreen_ = false;
        fullScreenAction_->setChecked(false);
        Q_EMIT leaveFullScreenRequested();
    }
    relayout();
}

void PageView::relayout()
{
    syncClientSize();
    if (fullScreen_) {
        // In full screen the text sits 20 pixels left of the centre.
        model_.marginLeft = (width() - model_.pageWidth - scrollBarWidth()) / 2 - 20;
    } else {
        model_.marginLeft = marginFor(model_, model_.clientWidth, true);
    }
    if (hasPage() && !model_.inBatch()) {
        layoutPage(model_);
        model_.notifySurface();
    }
    updateScrollBars();
    showCaret();
    viewport()->update();
}

void PageView::changePageWidth(int delta)
{
    syncClientSize();
    const int w = model_.pageWidth + delta;
    if (delta > 0 && w >= model_.clientWidth)
        return;
    if (delta < 0 && w <= NarrowestPage)
        return;
    model_.pageWidth = w;
    preferredPageWidth_ = w;
    context_.settings.nPageWidth = w;
    model_.marginLeft = marginFor(model_, model_.clientWidth, false);
    model_.clearSelection();
    if (hasPage())
        keepingPlace([this] { rewrapAll(model_); });
    updateScrollBars();
    viewport()->update();
}

void PageView::setReadingMode(bool on)
{
    readingMode_ = on;
    context_.settings.bReadMode = on ? 1 : 0;
    editing_.setReadingMode(on);
    setAttribute(Qt::WA_InputMethodEnabled, !on);
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    if (readingModeAction_)
        readingModeAction_->setChecked(on);
    Q_EMIT readingModeChanged(on);
}

void PageView::fitPageWidth()
{
    // Never wider than the view shows, so no text hides behind a horizontal
    // scroll bar; back to the chosen width when the window grows again.
    const int width =
        std::max(model_.textSize * 4, limitPageWidth(preferredPageWidth_, model_.clientWidth));
    if (width == model_.pageWidth)
        return;
    model_.pageWidth = width;
    model_.marginLeft = marginFor(model_, model_.clientWidth, true);
    if (hasPage() && !model_.inBatch())
        keepingPlace([this] { rewrapAll(model_); });
}

qsizetype PageView::readingOffset() const
{
    const CharCell* first = hasPage() && scrollY() > 0 ? firstVisibleCell() : nullptr;
    return first ? std::max<qsizetype>(0, textOffsetOf(model_, first)) : 0;
}

void PageView::scrollToTextOffset(qsizetype offset)
{
    if (offset <= 0 || !hasPage())
        return;
    const CellPlace place = cellAtTextOffset(model_, offset);
    if (place.block)
        scrollToY(place.block->y);
}

bool PageView::showTextRange(qsizetype offset, qsizetype length)
{
    if (!hasPage())
        return false;
    const CharCell* first = selectTextRange(model_, offset, length);
    if (!first)
        return false;
    const int top = scrollY();
    const int height = viewport()->height();
    const int y = int(first->y);
    // A hit out of sight comes to a third of the way down, with the lines
    // before it as its context.
    if (y < top || y + 2 * model_.textSize > top + height)
        scrollToY(y - height / 3);
    showCaret();
    model_.requestRepaint();
    viewport()->update();
    return true;
}

const CharCell* PageView::firstVisibleCell() const
{
    const CharCell* found = nullptr;
    const int top = scrollY();
    forEachBlock(model_.body, [&](Chunk* line) {
        if (line->bottom <= top || !line->firstCell)
            return true;
        found = line->firstCell;
        return false;
    });
    return found;
}

void PageView::keepingPlace(const std::function<void()>& change)
{
    if (!hasPage() || model_.inBatch()) {
        change();
        return;
    }
    const bool caretInSight = caretVisible_ && viewport()->rect().intersects(caretRect_);
    const CharCell* first = firstVisibleCell();
    const TextPos anchor = positionOf(model_, first);
    const int offset = first ? int(first->y) - scrollY() : 0;
    change();
    updateScrollBars();
    if (const CharCell* again = anchor.valid() ? cellAt(model_, anchor) : nullptr)
        scrollToY(int(again->y) - offset);
    if (caretInSight) {
        showCaret();
    } else if (caretVisible_ || model_.caret) {
        placeCaret();
    }
    viewport()->update();
}

void PageView::randomBars()
{
    if (!hasPage())
        return;
    context_.settings.nVerticalMode = -1;
    forEachParagraph(model_.body, [](Chunk* p) { p->barIndex = -1; });
    viewport()->update();
}

void PageView::randomLines()
{
    if (!hasPage())
        return;
    ReaderSettings& s = context_.settings;
    const bool lines = s.nSelect == 0 || s.nSelect == 2;
    const bool separators = s.nSelect == 1 || s.nSelect == 2;
    if (lines)
        s.nLineMode = -1;
    if (separators)
        s.nPramMode = -1;
    forEachParagraph(model_.body, [&](Chunk* p) {
        if (lines)
            p->linePictureIndex = -1;
        if (separators)
            p->separatorIndex = -1;
    });
    viewport()->update();
}

void PageView::boldParagraph()
{
    if (!model_.current)
        return;
    Chunk* paragraph = model_.paragraphOf(model_.current);
    if (!paragraph) {
        reportInternalError(1);
        return;
    }
    {
        EditScope edit(model_, EditKind::Bold, caretParagraph(model_));
        paragraph->fontName = QStringLiteral("隶书");
    }
    if (model_.inBatch())
        return;
    layoutPage(model_);
    model_.notifySurface();
    showCaret();
    viewport()->update();
}

void PageView::changeBackground(bool forward)
{
    QString picture;
    PictureCatalogs& catalogs = context_.catalogs;
    const bool changed = forward ? catalogs.nextBackground(context_.settings, &picture)
                                 : catalogs.previousBackground(context_.settings, &picture);
    if (!changed)
        return;
    setBackgroundPicture(picture);
}

void PageView::setBackgroundPicture(const QString& picture)
{
    text_.backgroundPicture = picture;
    viewport()->update();
}

PageViewHooks PageView::hooks()
{
    PageViewHooks h;
    h.page = &model_;
    h.context = &context_;
    h.repaint = [this] {
        viewport()->update();
    };
    h.randomBars = [this] {
        randomBars();
    };
    h.randomLines = [this] {
        randomLines();
    };
    h.setBackgroundPicture = [this](const QString& picture) {
        setBackgroundPicture(picture);
    };
    h.changePageWidth = [this](int delta) {
        changePageWidth(delta);
    };
    h.textSettingsChanged = [this] {
        text_.textSize = model_.textSize;
        text_.rowSpacing = model_.rowSpacing;
        text_.paraSpacing = model_.paraSpacing;
        text_.fontName = model_.viewFontName;
    };
    h.pageLaidOut = [this] {
        updateScrollBars();
        showCaret();
        viewport()->update();
    };
    h.keepingPlace = [this](const std::function<void()>& change) {
        keepingPlace(change);
    };
    return h;
}

void PageView::apply(const EditOutcome& outcome)
{
    if (!outcome.handled || model_.inBatch())
        return;
    if (outcome.showCaret)
        showCaret();
    if (outcome.repaint || outcome.showCaret) {
        updateScrollBars();
        viewport()->update();
    }
}

// ---- internal errors --------------------------------------------------------

QString PageView::errorLogPath() const
{
    return context_.errorLogPath();
}

void PageView::reportInternalError(int kind)
{
    const QString entry = model_.pagePath + QStringLiteral("错误类型：") +
                          internalErrorKindText(kind) + QStringLiteral("\r\n");
    QFile log(errorLogPath());
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // UTF-16LE code units, as the log has always been kept.
        log.write(reinterpret_cast<const char*>(entry.utf16()), entry.size() * 2);
        log.close();
    }
    if (kind < 1 || kind > 3)
        return;
    showMessage(QStringLiteral("程序发生异常，查看错误日志并联系管理员"), MessageButtons::OkCancel,
                MessageIcon::Critical);
    Q_EMIT closeRequested();
}

void PageView::internalErrorReported(int kind, const QString&)
{
    reportInternalError(kind);
}

void PageView::modifiedChanged(bool modified)
{
    Q_EMIT pageModifiedChanged(modified);
}

// ---- observer ---------------------------------------------------------------

void PageView::repaintRequested()
{
    viewport()->update();
}

void PageView::inputEnabled(bool enabled)
{
    setEnabled(enabled);
}

void PageView::surfaceChanged(QSize, QSize)
{
    updateScrollBars();
}

// ---- scrolling --------------------------------------------------------------

bool PageView::focusNextPrevChild(bool next)
{
    return hasPage() ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

void PageView::updateScrollBars()
{
    const QSize extent = model_.scrollExtent.isValid() ? model_.scrollExtent : QSize(100, 100);
    const QSize client = viewport()->size();
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    v->setRange(0, std::max(0, extent.height() - client.height()));
    v->setPageStep(std::max(LineStep, client.height() - 2 * WheelNotch));
    h->setRange(0, std::max(0, extent.width() - client.width()));
    h->setPageStep(std::max(LineStep, client.width()));
}

int PageView::scrollX() const
{
    return horizontalScrollBar()->value();
}

int PageView::scrollY() const
{
    return verticalScrollBar()->value();
}

void PageView::scrollToY(int y)
{
    verticalScrollBar()->setValue(y);
}

void PageView::scrollContentsBy(int, int)
{
    if (caretVisible_)
        placeCaret();
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    if (v->maximum() <= 0) {
        event->ignore();
        return;
    }
    // 25 pixels a notch of 120; finer touchpad steps add up to the same.
    wheelRemainder_ += event->angleDelta().y() * WheelNotch;
    const int pixels = wheelRemainder_ / 120;
    wheelRemainder_ -= pixels * 120;
    if (pixels != 0)
        v->setValue(std::clamp(v->value() - pixels, 0, v->maximum()));
    event->accept();
}

// ---- caret --------------------------------------------------------------------

void PageView::placeCaret()
{
    caretVisible_ = false;
    const CharCell* cell = model_.caret;
    if (!hasPage() || !model_.current || !model_.current->isText() || !cell)
        return;
    const int x = int(drawnLeft(cell)) - scrollX();
    const int y = int(cell->y) - scrollY();
    caretRect_ = QRect(x, y, 2, std::max(1, cell->size));
    caretVisible_ = true;
}

void PageView::showCaret()
{
    if (caretVisible_)
        viewport()->update(caretRect_);
    placeCaret();
    if (!caretVisible_) {
        caretTimer_.stop();
        return;
    }
    const int clientWidth = viewport()->width();
    const int clientHeight = viewport()->height();
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const int y = caretRect_.y();
    if (y > clientHeight - 8)
        v->setValue(v->value() + (y - (clientHeight - 8)));
    else if (y < 5)
        v->setValue(v->value() - (5 - y));
    const int x = caretRect_.x();
    if (x > clientWidth - 33)
        h->setValue(h->value() + (x - (clientWidth - 33)));
    else if (x < 5)
        h->setValue(h->value() - (5 - x));
    placeCaret();
    caretBlinkOn_ = true;
    if (hasFocus())
        caretTimer_.start();
    viewport()->update(caretRect_);
}

bool PageView::moveCaret(int key)
{
    Chunk* line = model_.current;
    CharCell* caret = model_.caret;
    if (!hasPage() || !line || !caret)
        return false;
    Chunk* target = nullptr;
    CharCell* cell = nullptr;
    switch (key) {
    case Qt::Key_Left:
        if (caret->prev) {
            target = line;
            cell = caret->prev;
        } else if (Chunk* prev = PageModel::lastLeaf(PageModel::prevInOrder(line))) {
            target = prev;
            cell = PageModel::lastCell(prev);
        }
        break;
    case Qt::Key_Right:
        if (!caret->isEndOfLine() && caret->next) {
            target = line;
            cell = caret->next;
        } else if (Chunk* next = PageModel::firstBlock(PageModel::nextInOrder(line))) {
            target = next;
            cell = next->firstCell;
        }
        break;
    case Qt::Key_Up:
        target = PageModel::lastLeaf(PageModel::prevInOrder(line));
        cell = PageModel::lastCell(target);
        break;
    case Qt::Key_Down:
        target = PageModel::firstBlock(PageModel::nextInOrder(line));
        cell = PageModel::lastCell(target);
        break;
    default:
        return false;
    }
    if (target && cell && target->isText()) {
        model_.current = target;
        model_.caret = cell;
    }
    return true;
}

void PageView::turnScreen(bool forward)
{
    QScrollBar* v = verticalScrollBar();
    // One screen less a line, so the last line read stays in sight.
    const int line = model_.textSize + (model_.pageVersion == 2 ? model_.rowSpacing : 0);
    const int step = std::max(LineStep, viewport()->height() - line);
    if (forward && v->value() >= v->maximum()) {
        // The chapter's end: on to the next one.
        Q_EMIT nextPageRequested();
        return;
    }
    v->setValue(std::clamp(v->value() + (forward ? step : -step), 0, v->maximum()));
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool caretKey =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (caretKey && mods == Qt::NoModifier) {
        if (!model_.selection.empty()) {
            model_.clearSelection();
            viewport()->update();
        }
        const BracketPair before = bracketPairAround(model_);
        moveCaret(key);
        // The bracket pair around the caret is drawn on the page itself.
        if (bracketPairAround(model_) != before)
            viewport()->update();
        showCaret();
        event->accept();
        return;
    }
    if (readingMode_ && hasPage() && key == Qt::Key_Space &&
        (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        turnScreen(mods == Qt::NoModifier);
        event->accept();
        return;
    }
    const EditOutcome outcome = hasPage() ? editing_.keyPress(*event) : EditOutcome{};
    if (outcome.handled) {
        apply(outcome);
        event->accept();
        return;
    }
    // A key that would type into the page types nothing while reading, and
    // goes nowhere else either.
    if (readingMode_ && hasPage() &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        (!event->text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    // Page keys belong to the main frame.
    event->ignore();
}

void PageView::inputMethodEvent(QInputMethodEvent* event)
{
    if (hasPage())
        apply(editing_.inputMethod(*event));
    event->accept();
}

QVariant PageView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return QRectF(caretRect_.translated(viewport()->pos()));
    if (query == Qt::ImEnabled)
        return hasPage() && !readingMode_;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton || !hasPage()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    apply(editing_.mousePress(*event, QPoint(scrollX(), scrollY())));
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    if (hasPage())
        apply(editing_.mouseMove(*event, QPoint(scrollX(), scrollY())));
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (hasPage() && event->button() == Qt::LeftButton)
        apply(editing_.mouseRelease(*event, QPoint(scrollX(), scrollY())));
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (hasPage() && event->button() == Qt::LeftButton)
        apply(editing_.mouseDoubleClick(*event, QPoint(scrollX(), scrollY())));
}

void PageView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (caretVisible_)
        caretTimer_.start();
}

void PageView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
    caretBlinkOn_ = true;
    if (caretVisible_)
        viewport()->update(caretRect_);
}

// ---- context menu -------------------------------------------------------------

void PageView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!menu_)
        return;
    fullScreenAction_->setChecked(fullScreen_);
    readingModeAction_->setChecked(readingMode_);
    menu_->exec(event->globalPos());
    // The right click also puts the caret on the clicked cell.
    if (hasPage() && event->reason() == QContextMenuEvent::Mouse) {
        const QPoint logical =
            viewport()->mapFrom(this, event->pos()) + QPoint(scrollX(), scrollY());
        if (Chunk* block = hitBlock(model_, logical)) {
            if (CharCell* cell = hitCell(model_, block, logical.x())) {
                const BracketPair before = bracketPairAround(model_);
                model_.current = block;
                model_.caret = cell;
                if (bracketPairAround(model_) != before)
                    viewport()->update();
                showCaret();
            }
        }
    }
    event->accept();
}

// ---- size and painting --------------------------------------------------------

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    syncClientSize();
    if (!initialised_) {
        updateScrollBars();
        return;
    }
    if (fullScreen_) {
        relayout();
        return;
    }
    fitPageWidth();
    updateMargin(model_);
    updateScrollBars();
    if (caretVisible_)
        placeCaret();
}

bool PageView::viewportEvent(QEvent* event)
{
    // The surface covers every pixel: no background erase.
    return QAbstractScrollArea::viewportEvent(event);
}

void PageView::paintEvent(QPaintEvent* event)
{
    if (painting_)
        return;
    painting_ = true;
    QElapsedTimer timer;
    timer.start();
    const QSize client = viewport()->size();
    const QSize wanted(std::max(client.width(), model_.scrollExtent.width()), client.height());
    // An import fills pages without laying them out: until it ends, show
    // what was painted last, never a page half made.
    if (model_.inBatch()) {
        QPainter p(viewport());
        if (surface_.isNull())
            p.fillRect(event->rect(), palette().color(QPalette::Base));
        else
            p.drawImage(QPoint(-scrollX(), 0), surface_);
        painting_ = false;
        return;
    }
    if (surface_.size() != wanted) {
        surface_ = QImage(wanted, QImage::Format_RGB32);
        surfaceTop_ = -1;
    }
    // A blink or a caret move asks only for caret strips: the page under them
    // has not changed, so the surface painted last time serves again.
    if (surfaceTop_ != scrollY() || !onlyCaretStrips(event->region())) {
        QPainter sp(&surface_);
        paintSurface(sp, event->rect());
        surfaceTop_ = scrollY();
    }
    QPainter p(viewport());
    p.drawImage(QPoint(-scrollX(), 0), surface_);
    editing_.drawFeedback(p, QPoint(scrollX(), scrollY()));
    if (caretVisible_ && caretBlinkOn_ && hasFocus()) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caretRect_, Qt::white);
    }
    lastPaintMicros_ = timer.nsecsElapsed() / 1000;
    painting_ = false;
}

bool PageView::onlyCaretStrips(const QRegion& region) const
{
    for (const QRect& r : region) {
        if (r.width() > caretRect_.width())
            return false;
    }
    return true;
}

void PageView::paintSurface(QPainter& painter, const QRect&)
{
    PaintRequest request;
    request.top = scrollY();
    request.surface = surface_.size();
    request.backgroundPicture = text_.backgroundPicture;
    painter_.paintPage(painter, model_, request);
}

} // namespace lumora
