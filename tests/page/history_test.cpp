/*
 * Tests the page's edit history and where edits land. EditedPage builds a two-paragraph page at
 * width 200, lays it out and clears the history, so the opened text counts as the clean state.
 * Each test then edits through the key, input-method, clipboard or typing entry points. It checks
 * step counts, undo and redo, the modified flag, the caret and that every line still fits. The
 * Editing tests insert text into fresh pages and compare each paragraph's text, followed by "|",
 * together with the caret position.
 */
#include "PageTestUtil.h"

#include "page/EditInput.h"
#include "page/PageHistory.h"
#include "page/Selection.h"
#include "page/TextPosition.h"
#include "support/RecordingMessages.h"

#include <QKeyEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Two wrapped paragraphs, nine characters a line.
struct EditedPage {
    // Each paragraph is 20 characters, so at nine a line each wraps into three lines.
    EditedPage()
    {
        setUpPage(model, 22, 200);
        model.insertText(chinese(20) + u'\n' + chinese(20, 100));
        layoutPage(model);
        // Clearing after layout makes the loaded text the unmodified state, so isModified starts
        // out false.
        model.history().clear(); // the page as opened
    }
    void caretAt(int paragraph, int offset)
    {
        // An ASSERT inside a void helper returns only from the helper, so a failed placement does
        // not stop the calling test.
        ASSERT_TRUE(placeCaretAt(model, TextPos{paragraph, offset}));
    }
    void key(int key, const QString& text = QString())
    {
        handleEditKey(model, key, Qt::NoModifier, text);
    }
    // Each character goes through handleEditKey as its own key event, as a keyboard would send it.
    void type(const QString& text)
    {
        for (QChar c : text)
            handleEditKey(model, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    PageModel model;
    FakeClipboard clipboard;
};

// Checks the two rules rewrapping keeps: each line fits the page width, and each line ends with
// the end-of-line cell.
void expectLinesFit(const PageModel& page)
{
    for (Chunk* p : paragraphs(page))
        for (Chunk* l : lines(p)) {
            EXPECT_TRUE(lineFits(page, l)) << shown(l).toStdString();
            EXPECT_TRUE(l->lastCell && l->lastCell->isEndOfLine());
        }
}

} // namespace

// Every kind of edit is one step: undo gives back the text and the caret as
// they were, redo the edited page, and the page counts as changed only while
// it differs from what was opened.
TEST(History, EveryEditUndoesAndRedoesAsOneStep)
{
    // select runs after the caret is placed and before the edit; it is null for cases that edit at
    // the caret alone.
    struct Case {
        const char* name;
        TextPos caret;
        std::function<void(EditedPage&)> edit;
        std::function<void(EditedPage&)> select = nullptr;
    };
    const Case cases[] = {
        {"typing",
         {0, 3},
         [](EditedPage& p) {
             p.type(QStringLiteral("abc甲"));
         }},
        {"input method",
         {1, 5},
         [](EditedPage& p) {
             InputMethodText ime;
             ime.commit(p.model, u"中文");
             ime.commit(p.model, u"字");
         }},
        {"backspace",
         {0, 12},
         [](EditedPage& p) {
             // Four backspaces from offset 12 must still make one step, since repeated edits of
             // the same kind group together.
             for (int i = 0; i < 4; ++i)
                 p.key(Qt::Key_Backspace);
         }},
        {"delete",
         {1, 2},
         [](EditedPage& p) {
             p.key(Qt::Key_Delete);
             p.key(Qt::Key_Delete);
         }},
        {"enter",
         {0, 5},
         [](EditedPage& p) {
             p.key(Qt::Key_Return, QStringLiteral("\r"));
         }},
        {"paste",
         {0, 4},
         [](EditedPage& p) {
             // The CR LF splits the paragraph, and the 30 characters after it must rewrap.
             p.clipboard.content = QStringLiteral("子丑\r\n寅") + chinese(30, 700);
             pasteClipboard(p.model, p.clipboard);
         }},
        {"cut",
         {0, 0},
         [](EditedPage& p) { cutSelection(p.model, p.clipboard); },
         [](EditedPage& p) {
             p.model.selectChunk(lines(paragraphs(p.model)[0])[1]);
             p.model.selectChunk(lines(paragraphs(p.model)[1])[0]);
         }},
        {"selection delete",
         {1, 0},
         [](EditedPage& p) { p.key(Qt::Key_Backspace); },
         [](EditedPage& p) {
             // Three forward extensions select three characters, which a single Backspace deletes.
             for (int i = 0; i < 3; ++i)
                 extendSelectionForward(p.model);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedPage p;
        p.caretAt(c.caret.paragraph, c.caret.offset);
        if (c.select)
            c.select(p);
        const QString before = pageText(p.model);
        const TextPos caretBefore = positionOf(p.model, p.model.caret());
        EXPECT_FALSE(p.model.isModified());

        c.edit(p);
        const QString after = pageText(p.model);
        const TextPos caretAfter = positionOf(p.model, p.model.caret());
        ASSERT_NE(after, before);
        EXPECT_TRUE(p.model.isModified());
        // However many keys a case takes, it must leave exactly one history step.
        EXPECT_EQ(p.model.history().stepCount(), 1u);

        ASSERT_TRUE(p.model.history().undo());
        EXPECT_EQ(pageText(p.model), before);
        EXPECT_EQ(positionOf(p.model, p.model.caret()), caretBefore);
        EXPECT_FALSE(p.model.isModified());
        // Only one step exists, so a second undo fails.
        EXPECT_FALSE(p.model.history().undo());

        ASSERT_TRUE(p.model.history().redo());
        EXPECT_EQ(pageText(p.model), after);
        EXPECT_EQ(positionOf(p.model, p.model.caret()), caretAfter);
        EXPECT_TRUE(p.model.isModified());
        expectLinesFit(p.model);
        // After redo the selection is empty, even in the cases that began with one.
        EXPECT_TRUE(p.model.selection().empty());
    }
}

TEST(History, TypingGroupsUntilTheCaretMovesOrTheKindChanges)
{
    EditedPage p;
    p.caretAt(0, 2);
    const QString start = pageText(p.model);
    p.type(QStringLiteral("ab"));
    p.type(QStringLiteral("c")); // same place: same step
    const QString typed = pageText(p.model);
    EXPECT_EQ(p.model.history().stepCount(), 1u);
    p.key(Qt::Key_Backspace);
    p.key(Qt::Key_Backspace); // a new kind: a step of its own
    EXPECT_EQ(p.model.history().stepCount(), 2u);
    p.caretAt(1, 4); // the caret moves: typing starts a new step
    p.type(QStringLiteral("x"));
    EXPECT_EQ(p.model.history().stepCount(), 3u);

    ASSERT_TRUE(p.model.history().undo());
    ASSERT_TRUE(p.model.history().undo());
    EXPECT_EQ(pageText(p.model), typed); // both backspaces went back at once
    ASSERT_TRUE(p.model.history().undo());
    EXPECT_EQ(pageText(p.model), start);

    // A new edit after undoing ends the redo steps.
    p.type(QStringLiteral("z"));
    // Typing after an undo drops the redo steps.
    EXPECT_FALSE(p.model.history().canRedo());
}

TEST(History, EditsThatChangeNothingAreNoStep)
{
    EditedPage p;
    p.caretAt(1, 0); // Backspace at a paragraph's start only moves the caret
    p.key(Qt::Key_Backspace);
    p.caretAt(0, 0);
    p.key(Qt::Key_Backspace); // at the page's start nothing happens
    // Neither key changed any text, so no step was recorded and the page is not modified.
    EXPECT_EQ(p.model.history().stepCount(), 0u);
    EXPECT_FALSE(p.model.isModified());
}

TEST(History, SavedStateIsTheCleanOne)
{
    EditedPage p;
    p.caretAt(0, 1);
    p.type(QStringLiteral("a"));
    // markSaved makes the current state the clean one: the page right after typing "a".
    p.model.history().markSaved();
    EXPECT_FALSE(p.model.isModified());
    p.type(QStringLiteral("b")); // a save ends the group
    EXPECT_TRUE(p.model.isModified());
    ASSERT_TRUE(p.model.history().undo());
    EXPECT_FALSE(p.model.isModified());
    ASSERT_TRUE(p.model.history().undo());
    EXPECT_TRUE(p.model.isModified()); // before the save
    // Editing from there makes the saved state unreachable.
    p.type(QStringLiteral("c"));
    // The saved state was dropped with the redo steps, so no undo leads back to it and the page
    // stays modified.
    EXPECT_TRUE(p.model.isModified());
    ASSERT_TRUE(p.model.history().undo());
    EXPECT_TRUE(p.model.isModified());
}

TEST(History, UndoAfterTheWidthChangedCutsToTheNewWidth)
{
    EditedPage p;
    p.caretAt(0, 3);
    p.clipboard.content = chinese(40, 300);
    pasteClipboard(p.model, p.clipboard);
    const QString pasted = pageText(p.model);
    p.model.setPageWidth(400);
    rewrapAll(p.model);
    ASSERT_TRUE(p.model.history().undo());
    expectLinesFit(p.model);
    EXPECT_EQ(lines(paragraphs(p.model)[0]).size(), 2u); // 20 characters, 18 a line
    ASSERT_TRUE(p.model.history().redo());
    // Redo gives back the pasted text, and the fit check shows it is cut to the new width too.
    EXPECT_EQ(pageText(p.model), pasted);
    expectLinesFit(p.model);
}

// ---- edits land at the caret ----------------------------------------------------

TEST(Editing, PasteLandsAtTheCaretAndRewrapsTheRest)
{
    struct Case {
        const char* name;
        QString text;
        TextPos caret;
        QString pasted;
        QString expected;
        TextPos after; // the caret: on the first character that followed it
    };
    const QString long30 = chinese(30, 500);
    // For the first case, 甲乙 plus 30 pasted characters puts the caret at offset 32, on 丙; the
    // wrapped case likewise gives 12 + 30 = 42.
    const Case cases[] = {
        {"long paste mid-line",
         QStringLiteral("甲乙丙丁"),
         {0, 2},
         long30,
         QStringLiteral("甲乙") + long30 + QStringLiteral("丙丁|"),
         {0, 32}},
        {"line feed splits there",
         QStringLiteral("甲乙丙丁"),
         {0, 2},
         QStringLiteral("子\n丑"),
         QStringLiteral("甲乙子|\n丑丙丁|"),
         {1, 2}},
        {"several breaks and a pair",
         QStringLiteral("甲乙"),
         {0, 1},
         QStringLiteral("子\r\n\r\n丑\U0001F600"),
         QStringLiteral("甲子|\n|\n丑\U0001F600乙|"),
         {2, 3}},
        {"second line of a wrapped paragraph",
         chinese(30),
         {0, 12},
         long30,
         chinese(12) + long30 + chinese(18, 12) + u'|',
         {0, 42}},
        {"at the paragraph's end",
         QStringLiteral("甲\n乙"),
         {0, 1},
         long30,
         QStringLiteral("甲") + long30 + QStringLiteral("|\n乙|"),
         {0, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageModel page;
        setUpPage(page, 22, 200);
        page.insertText(c.text);
        ASSERT_TRUE(placeCaretAt(page, c.caret));
        FakeClipboard clip;
        clip.content = c.pasted;
        ASSERT_TRUE(pasteClipboard(page, clip));
        EXPECT_EQ(pageText(page), c.expected);
        EXPECT_EQ(positionOf(page, page.caret()).paragraph, c.after.paragraph);
        EXPECT_EQ(positionOf(page, page.caret()).offset, c.after.offset);
        expectLinesFit(page);
    }
}

TEST(Editing, TypingRewrapsUntilEveryLineFits)
{
    // Wide characters typed into narrow ones and the other way round: after
    // every key each line holds no more than the page width allows.
    struct Case {
        const char* name;
        QString text;
        QString typed;
    };
    const Case cases[] = {
        {"wide into narrow", QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"),
         chinese(14, 900)},
        {"narrow into wide", chinese(30), QStringLiteral("abcdefghijklmnopqrstu")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageModel page;
        setUpPage(page, 22, 200);
        page.insertText(c.text);
        layoutPage(page);
        ASSERT_TRUE(placeCaretAt(page, TextPos{0, 1}));
        for (QChar ch : c.typed) {
            // The fit check follows every single character, so any line left overfull in between
            // would fail.
            page.typeCharacter(ch.unicode());
            expectLinesFit(page);
        }
        // The typed text lands after the first character, in the order it was typed.
        EXPECT_EQ(PageModel::paragraphText(paragraphs(page)[0]),
                  c.text.left(1) + c.typed + c.text.mid(1));
        // Typing goes on before the same character.
        EXPECT_EQ(page.caret()->unit, c.text[1].unicode());
    }
}
