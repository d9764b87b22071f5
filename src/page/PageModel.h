#pragma once

#include "page/CellMetrics.h"
#include "page/Chunk.h"
#include "page/ChunkNavigation.h"
#include "settings/ReaderSettings.h"

#include <QSize>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace lumora {

// What the page model tells its view. Every call is optional: a model without
// an observer (tests, the importer tool) simply does nothing here.
class PageObserver {
public:
    virtual ~PageObserver() = default;
    // The page changed and should be drawn again (never sent inside a batch).
    virtual void repaintRequested() {}
    // A page was opened (true) or the view has no page to edit (false).
    virtual void inputEnabled(bool /*enabled*/) {}
    // The page's scroll extent changed size.
    virtual void scrollExtentChanged(QSize /*scrollExtent*/) {}
    // An operation found a chunk missing that it needs; `kindText` is the
    // text for the error log (see internalErrorKindText).
    virtual void internalErrorReported(int /*kind*/, const QString& /*kindText*/) {}
    // The page came to differ from its file (true) or matches it again.
    virtual void modifiedChanged(bool /*modified*/) {}
    // The outermost batch ended: nothing was laid out or drawn during it, so
    // the view lays the page out and repaints once.
    virtual void batchEnded() {}
};

// Texts of the internal error kinds: 1 "Chunk等于NULL", 2 "new操作失败",
// 3 "malloc操作失败", anything else "未知".
QString internalErrorKindText(int kind);

class CellPool;
class ChunkPool;
class PageHistory;

// A character's text, style and selection, kept while lines are cut anew.
struct CellText {
    uint16_t unit = 0;
    uint16_t low = 0;
    int16_t frameStyle = 0;
    int16_t tag = 0;
    bool selected = false;

    static CellText of(const CharCell* c)
    {
        return {c->unit, c->low, c->frameStyle, c->tag, c->selected != 0};
    }
};

// The open chapter page: a tree of chunks whose leaves are lines of
// characters, with the current line and the caret, and the view settings the
// layout needs. Owns the whole tree; clearPage frees it at once.
class PageModel : public ChunkNavigation {
public:
    PageModel();
    ~PageModel();
    PageModel(const PageModel&) = delete;
    PageModel& operator=(const PageModel&) = delete;

    void setObserver(PageObserver* observer) { observer_ = observer; }
    PageObserver* observer() const { return observer_; }

    // ---- the tree, the caret and the selection -----------------------------
    Chunk* body() const { return body_; }
    void setBody(Chunk* body) { body_ = body; }
    // The character block holding the caret.
    Chunk* current() const { return current_; }
    void setCurrent(Chunk* block) { current_ = block; }
    // Typing inserts before this cell.
    CharCell* caret() const { return caret_; }
    void setCaret(CharCell* cell) { caret_ = cell; }
    // The caret before the first character of the page, or none on a page
    // without text.
    void caretToStart();
    // Selected cells, in the order selected.
    const std::vector<CharCell*>& selection() const { return selection_; }
    // Marks a cell selected and adds it at the end.
    void select(CharCell* cell);
    // Unmarks it and takes out its latest entry.
    void unselect(CharCell* cell);

    // ---- view settings and the file shown ----------------------------------
    // Read by layout, painting and saving; changed only through these
    // setters, the text style as one value.
    int pageVersion() const { return pageVersion_; }
    void setPageVersion(int version) { pageVersion_ = version; }
    int columnDis() const { return columnDis_; }
    void setColumnDis(int distance) { columnDis_ = distance; }
    // The width shown: ReaderSettings::pageWidth, narrower in a small window.
    int pageWidth() const { return pageWidth_; }
    void setPageWidth(int width) { pageWidth_ = width; }
    int marginTop() const { return marginTop_; }
    int marginLeft() const { return marginLeft_; }
    void setMarginLeft(int margin) { marginLeft_ = margin; }
    // A new page's body starts this wide (the client width when it was
    // opened); pages of the first version keep that width.
    int bodyWidth() const { return bodyWidth_; }
    void setBodyWidth(int width) { bodyWidth_ = width; }
    QSize scrollExtent() const { return scrollExtent_; } // set by layout
    void setScrollExtent(QSize extent) { scrollExtent_ = extent; }
    // Widths of half-width characters as drawn; none: half a cell each.
    CellMetrics* metrics() const { return metrics_; }
    void setMetrics(CellMetrics* metrics) { metrics_ = metrics; }
    const QString& folderPath() const { return folderPath_; } // of the open page
    // Of the open page; named in error reports.
    const QString& pagePath() const { return pagePath_; }
    void setFile(const QString& folder, const QString& path)
    {
        folderPath_ = folder;
        pagePath_ = path;
    }
    // The page's file was damaged and only partly read: it is not written
    // back unless the reader edits the page.
    bool damaged() const { return damaged_; }
    void setDamaged(bool damaged) { damaged_ = damaged; }

    // The text size, spacing and face, set together: a face is kept as the
    // page keeps it (pageFontName). The single-part setters go through it.
    TextStyle textStyle() const { return {textSize_, rowSpacing_, paraSpacing_, viewFontName_}; }
    void setTextStyle(const TextStyle& style);
    int textSize() const { return textSize_; }
    int rowSpacing() const { return rowSpacing_; }
    int paraSpacing() const { return paraSpacing_; }
    const QString& viewFontName() const { return viewFontName_; } // empty: the built-in choice
    void setTextSize(int size);
    void setRowSpacing(int spacing);
    void setParaSpacing(int spacing);
    void setViewFontName(const QString& name);

    // Undo and redo, and whether the page differs from its file.
    PageHistory& history() { return *history_; }
    const PageHistory& history() const { return *history_; }
    bool isModified() const;

    // ---- navigation ------------------------------------------------------
    // The paragraph (level-2 ancestor) holding a chunk, or nullptr.
    Chunk* paragraphOf(Chunk* chunk) const;

    // ---- building --------------------------------------------------------
    struct Links {
        Chunk* parent = nullptr;
        Chunk* prev = nullptr;
        Chunk* next = nullptr;
        Chunk* rowPrev = nullptr;
        Chunk* rowNext = nullptr;
    };
    void newEmptyPage();
    Chunk* newChunk(ChunkKind kind, int level, int size, int y, int x, int width, int height,
                    const Links& links);
    // A new chunk with every attribute of `like`, linked in as `links` say,
    // still without cells or children.
    Chunk* newChunkLike(const Chunk& like, const Links& links);
    CharCell* newCell(uint16_t unit, uint16_t low, CharCell* prev, CharCell* next, Chunk* block);
    // Appends a cell at the end of a block (the reader's fast path).
    CharCell* appendCell(Chunk* block, uint16_t unit, uint16_t low);
    void newParagraph();
    Chunk* newLine(Chunk* paragraph, Chunk* afterLine);
    void insertCell(uint16_t unit, uint16_t low = 0);
    // Inserts characters before the caret as insertCell does, with their
    // styles and selection; without `cut`, all into the caret's line (the
    // caller cuts the paragraph into lines afterwards).
    void insertCells(const std::vector<CellText>& cells, bool cut = true);
    // Inserts text at the caret: CR dropped, LF splits the paragraph there
    // (and stays, as the new paragraph's first character); what followed the
    // caret comes after the text and the paragraph is cut into lines anew.
    void insertText(QStringView text);
    void typeCharacter(uint16_t unit, uint16_t low = 0);

    // ---- deleting --------------------------------------------------------
    void deleteBeforeCaret();
    void deleteAtCaret();
    void deleteSelection();
    void pullUp();
    void removeCell(CharCell* cell);
    void removeChunk(Chunk* chunk);
    void clearPage();
    // Leaves this page empty, as clearPage does, but hands its tree to
    // `other` (cleared first) instead of freeing it, with what writing it
    // needs: its version, column distance and text size. The undo history
    // and the selection are dropped here.
    void handContentTo(PageModel& other);
    // Undo keeps paragraphs it takes out for redo instead of copying them:
    // detachChunk unlinks a chunk without freeing it, attachChunk links it
    // into a column chain again, freeDetached frees it for good.
    void detachChunk(Chunk* chunk);
    void attachChunk(Chunk* chunk, Chunk* parent, Chunk* prev, Chunk* next);
    void freeDetached(Chunk* chunk);
    // Releases the owned names of a subtree before its pools are emptied.
    static void releaseFontNames(Chunk* chunk);

    // ---- selection -------------------------------------------------------
    void clearSelection();
    void selectChunk(Chunk* chunk);

    // ---- batches ---------------------------------------------------------
    // A batch (an import) fills the page without laying it out or drawing
    // after each step. Batches nest; when the outermost ends the observer is
    // told once (batchEnded).
    void beginBatch() { ++batchDepth_; }
    void endBatch();
    bool inBatch() const { return batchDepth_ > 0; }

    // ---- notifications (no-ops without an observer; repaint never inside a batch)
    void requestRepaint();
    void enableInput(bool enabled);
    void notifySurface();
    void reportInternalError(int kind);
    void notifyModified(bool modified);

    // Bytes held by the tree's pools (for measurements).
    size_t allocatedBytes() const;
    // Cells and chunks alive in the tree.
    size_t cellCount() const;
    size_t chunkCount() const;

private:
    void breakParagraph(bool layout, bool split = false);
    void freeSubtree(Chunk* chunk, std::vector<CharCell*>& unselected);
    void dropFromSelection(CharCell* cell);
    std::vector<CellText> takeTail();

    PageObserver* observer_ = nullptr;
    Chunk* body_ = nullptr;
    Chunk* current_ = nullptr;
    CharCell* caret_ = nullptr;
    std::vector<CharCell*> selection_;
    int batchDepth_ = 0;
    int pageVersion_ = 2;
    int columnDis_ = 50;
    int textSize_ = 28;
    int rowSpacing_ = 0;
    int paraSpacing_ = 0;
    int pageWidth_ = 1000;
    int marginTop_ = 50;
    int marginLeft_ = 20;
    int bodyWidth_ = 0;
    QSize scrollExtent_;
    QString viewFontName_;
    CellMetrics* metrics_ = nullptr;
    QString folderPath_;
    QString pagePath_;
    bool damaged_ = false;
    std::unique_ptr<CellPool> cells_;
    std::unique_ptr<ChunkPool> chunks_;
    std::unique_ptr<PageHistory> history_;
};

// Holds a batch on a page for the life of the scope.
class PageBatch {
public:
    explicit PageBatch(PageModel& page) : page_(page) { page_.beginBatch(); }
    ~PageBatch() { page_.endBatch(); }
    PageBatch(const PageBatch&) = delete;
    PageBatch& operator=(const PageBatch&) = delete;

private:
    PageModel& page_;
};

} // namespace lumora
