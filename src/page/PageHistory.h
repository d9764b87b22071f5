#pragma once

#include "page/TextPosition.h"

#include <memory>
#include <vector>

namespace lumora {

class PageModel;

// What an edit did, for grouping: typing, Backspace and Delete each merge
// with the edit before them when it was of the same kind and the caret has
// not moved since; every other edit is a step of its own.
enum class EditKind {
    Typing,
    Backspace,
    Delete,
    Enter,
    deleteSelection,
    Cut,
    Paste,
    Insert,
    Bold,
    ParagraphFont,
};

// Paragraphs [first, end) by number.
struct ParagraphRange {
    int first = 0;
    int end = 0;
};

// The paragraph of the caret.
ParagraphRange caretParagraph(const PageModel& page);
// The caret's paragraph and the one before it (Backspace at a line start).
ParagraphRange caretParagraphAndPrevious(const PageModel& page);
// Every paragraph from the first to the last that holds a selected character
// or the caret.
ParagraphRange selectionParagraphs(const PageModel& page);
// The smallest range holding these paragraphs and the caret's.
ParagraphRange rangeOf(const PageModel& page, const std::vector<Chunk*>& paragraphs);

// Undo and redo of the open page. An edit names the paragraphs it may touch;
// the history keeps them as they were, and what they became once the edit
// is undone, so that a step costs the size of its paragraphs, not of the
// page. Places are kept as paragraph numbers and character offsets, which
// survive re-wrapping; a step undone after the page width or the text size
// changed cuts its paragraphs to the current width.
//
// The history also knows whether the page differs from its file: the step
// at which it was last opened or saved is the clean one.
class PageHistory {
public:
    explicit PageHistory(PageModel& page);
    ~PageHistory();
    PageHistory(const PageHistory&) = delete;
    PageHistory& operator=(const PageHistory&) = delete;

    // Brackets one edit; nested brackets count as the outer one.
    void begin(EditKind kind, ParagraphRange range);
    void end();

    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < steps_.size(); }
    // False when there was nothing to undo / redo.
    bool undo();
    bool redo();

    // True when the page differs from what was opened or last saved.
    bool isModified() const { return modified_; }
    // The page reached its file: this state is the clean one.
    void markSaved();
    // A page was opened or closed: nothing to undo, nothing changed. Called
    // by the page just before it empties its pools.
    void clear();
    // The next edit starts a step of its own.
    void breakGroup() { groupBroken_ = true; }

    size_t stepCount() const { return steps_.size(); }

    // A closed page's history, kept so that an edit noticed a chapter later
    // can still be undone after going back: every step as a copy that owes
    // nothing to the page's pools.
    struct Kept;
    // Takes the history out of a page that matches its file, just before the
    // page empties its pools; the history is empty afterwards. Null when
    // there is nothing worth keeping (no steps, or unsaved changes).
    std::shared_ptr<Kept> keep();
    // Gives a page just opened from its file the history it had when it was
    // closed; the page as opened is its clean state.
    void restore(std::shared_ptr<Kept> kept);
    // The most steps kept; older ones are forgotten.
    static constexpr size_t MaxSteps = 500;

private:
    struct Snapshot;
    struct Held;
    struct Step;
    void setModified(bool modified);
    void updateModified();
    void apply(Step& step, bool forward);
    // Frees what a step holds; `poolsGoing` when the page is about to empty
    // its pools anyway.
    void discard(Step& step, bool poolsGoing);
    bool unchanged(const Step& step) const;

    PageModel& page_;
    std::vector<std::unique_ptr<Step>> steps_;
    size_t index_ = 0; // steps applied
    long clean_ = 0;   // steps applied when the page matched its file; -1 never again
    int depth_ = 0;    // nesting of begin/end
    bool merging_ = false;
    bool groupBroken_ = true;
    bool modified_ = false;
    int totalBefore_ = 0; // paragraphs before the edit
    std::unique_ptr<Step> pending_;
};

// Brackets one edit of the page for undo, from construction to destruction.
class EditScope {
public:
    EditScope(PageModel& page, EditKind kind, ParagraphRange range);
    ~EditScope();
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    PageModel& page_;
};

} // namespace lumora
