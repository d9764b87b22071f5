// Line breaking by the Chinese rules: the cut itself, and that every way a
// page gets its lines (typing, deleting, opening a file) keeps the rules and
// agrees with a whole new cut.
#include "PageTestUtil.h"
#include "page/LineBreaking.h"
#include "page/PageFile.h"
#include "page/Selection.h"
#include "page/TextPosition.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// The text cut into lines, "|" between them: full-width characters 10 wide,
// half-width ones 5, the end-of-line mark 5, so a page 50 wide takes five
// Chinese characters a line.
QString cut(const QString& text, int pageWidth = 50)
{
    std::vector<BreakCharacter> chars;
    for (QChar ch : text)
        chars.push_back({ch.unicode(), ch.unicode() >= 256 ? 10.0 : 5.0});
    const std::vector<size_t> starts = lineStarts(chars, 5, pageWidth);
    QString out;
    for (size_t i = 0; i < starts.size(); ++i) {
        if (i > 0)
            out += u'|';
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : chars.size();
        out += text.mid(qsizetype(starts[i]), qsizetype(end - starts[i]));
    }
    return out;
}

// Half-width advances of a made-up proportional face: narrow i and l, wide
// m and w, 9 pixels for the rest.
struct ProportionalMetrics : CellMetrics {
    HalfWidthAdvances table{};
    ProportionalMetrics()
    {
        table.fill(9);
        for (int u = 0; u < 0x20; ++u)
            table[size_t(u)] = -1;
        table[u'i'] = table[u'l'] = 4;
        table[u'm'] = table[u'w'] = 15;
        table[u' '] = 6;
    }
    const HalfWidthAdvances* halfWidthAdvances(const PageModel&, const CharCell&) override
    {
        return &table;
    }
};

// Every break of the page keeps the rules (or cannot), and every cell of a
// line starts where the one before it ends.
void expectRulesKept(const PageModel& page)
{
    for (Chunk* p : paragraphs(page)) {
        for (Chunk* l : lines(p)) {
            EXPECT_TRUE(breaksKeepRules(page, l)) << shown(l).toStdString();
            for (CharCell* c = l->firstCell; c && c->next; c = c->next)
                EXPECT_DOUBLE_EQ(c->right, c->next->x);
        }
    }
}

} // namespace

TEST(LineBreaking, CutsWhereTheRulesAllow)
{
    struct Case {
        const char16_t* text;
        const char16_t* lines;
    };
    const Case cases[] = {
        {u"一二三四五六七八", u"一二三四五|六七八"},
        // A comma that would begin a line hangs in the margin instead.
        {u"一二三四五，六七", u"一二三四五，|六七"},
        {u"一二三四五，", u"一二三四五，"},
        // A stop and a closing quote cannot both hang: a character goes down.
        {u"一二三四五。”六七", u"一二三四|五。”六七"},
        {u"一二三四五」六七", u"一二三四|五」六七"},
        // An opening mark goes down with what it opens.
        {u"一二三四「五六七", u"一二三四|「五六七"},
        {u"一二三四“「五六七", u"一二三四|“「五六七"},
        {u"一二三“「五六七", u"一二三|“「五六七"},
        // Ellipses and dashes stay whole.
        {u"一二三四……五六", u"一二三|四……五六"},
        {u"一二三四——五", u"一二三|四——五"},
        {u"一二三——四五六", u"一二三——|四五六"},
        // Latin text is cut at spaces, a word wider than a line anywhere.
        {u"ab cd efghij", u"ab cd |efghij"},
        {u"abcdefghij kl", u"abcdefghij |kl"},
        {u"abcdefghijklmnop", u"abcdefghij|klmnop"},
        {u"一二三 3.14", u"一二三 |3.14"},
        {u"一二三四Lumora", u"一二三四|Lumora"},
        // Nothing but closing marks: cut where the line is full.
        {u"，，，，，，，，", u"，，，，，|，，，"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut(QString::fromUtf16(c.text)), QString::fromUtf16(c.lines))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(LineBreaking, TypingCutsAsAWholeNewLayoutDoes)
{
    // Characters typed anywhere, closing marks at line starts and opening
    // ones at line ends among them: after each the page's lines are those
    // of the same text cut from scratch.
    PageModel page;
    setUpPage(page, 22, 400);
    page.insertText(punctuated(12) + u'\n' + punctuated(5));
    const QString typed = QStringLiteral("，。」「…a 字”“");
    for (int step = 0; step < 120; ++step) {
        std::vector<Chunk*> all;
        for (Chunk* p : paragraphs(page))
            for (Chunk* l : lines(p))
                all.push_back(l);
        Chunk* line = all[size_t(step * 7) % all.size()];
        // At a line's start, its end, or within it.
        const int where = step % 3;
        CharCell* at = where == 0 ? line->firstCell : where == 1 ? line->lastCell : line->firstCell;
        for (int i = 0; where == 2 && i < 3 && at->next; ++i)
            at = at->next;
        // Not before a paragraph's line feed: that would be the end of the
        // paragraph before it in the text compared with.
        if (at->unit == u'\n')
            at = at->next;
        page.setCurrent(line);
        page.setCaret(at);
        const TextPos before = positionOf(page, at);
        page.typeCharacter(typed[step % typed.size()].unicode());
        ASSERT_EQ(page.caret()->owner, page.current());

        PageModel fresh;
        setUpPage(fresh, 22, 400);
        QString text;
        for (Chunk* p : paragraphs(page))
            text += PageModel::paragraphText(p);
        fresh.insertText(text);
        ASSERT_EQ(lineTexts(page), lineTexts(fresh)) << "step " << step;
        // The caret stays just after the character typed.
        const TextPos after = positionOf(page, page.caret());
        EXPECT_EQ(after.paragraph, before.paragraph);
        EXPECT_EQ(after.offset, before.offset + 1) << "step " << step;
    }
    expectRulesKept(page);
}

TEST(LineBreaking, WidthAndSizeChangesCutAsANewPageDoes)
{
    const QString text = punctuated(30) + u'\n' + punctuated(9);
    const auto freshLines = [&text](int textSize, int pageWidth) {
        PageModel fresh;
        setUpPage(fresh, textSize, pageWidth);
        fresh.insertText(text);
        return lineTexts(fresh);
    };
    PageModel page;
    setUpPage(page, 22, 400);
    page.insertText(text);
    page.setPageWidth(700);
    rewrapAll(page);
    EXPECT_EQ(lineTexts(page), freshLines(22, 700));
    resizeAllText(page, 30);
    EXPECT_EQ(lineTexts(page), freshLines(30, 700));
    page.setPageWidth(450);
    rewrapAll(page);
    EXPECT_EQ(lineTexts(page), freshLines(30, 450));
    expectRulesKept(page);
}

TEST(LineBreaking, DeletingKeepsTheRules)
{
    // Backspace pulls one character up from each following line; Delete and
    // a selection delete pull none. Where that brings a closing mark to a
    // line start, the paragraph is cut anew from there.
    PageModel page;
    setUpPage(page, 22, 400);
    page.insertText(punctuated(20));
    Chunk* para = paragraphs(page)[0];
    for (int step = 0; step < 60; ++step) {
        auto ls = lines(para);
        Chunk* line = ls[size_t(step) % ls.size()];
        page.setCurrent(line);
        page.setCaret(line->firstCell->next ? line->firstCell->next : line->firstCell);
        if (step % 3 == 0) {
            page.deleteBeforeCaret();
        } else if (step % 3 == 1) {
            page.deleteAtCaret();
        } else {
            page.clearSelection();
            CharCell* c = page.caret();
            for (int i = 0; i < 2 && c && !c->isEndOfLine(); ++i, c = c->next) {
                page.select(c);
            }
            page.deleteSelection();
        }
        ASSERT_EQ(page.caret()->owner, page.current());
        expectRulesKept(page);
    }
}

TEST(LineBreaking, OpeningAPageMendsItsBreaksButLeavesItsFile)
{
    // A page cut by the width alone, as pages were before: its lines begin
    // with closing marks.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0001_a.xml"));
    PageModel old;
    setUpPage(old);
    const QString text = QString(45, QChar(u'字')) + QStringLiteral("，“好”。") + chinese(60);
    old.insertText(text);
    // Re-cut by width only: 45 characters a line.
    Chunk* para = paragraphs(old)[0];
    std::vector<CellText> cells;
    for (Chunk* l : lines(para))
        for (CharCell* c = l->firstCell; c != l->lastCell; c = c->next)
            cells.push_back(CellText::of(c));
    while (para->firstChild)
        old.removeChunk(para->firstChild);
    old.newLine(para, nullptr);
    for (const CellText& c : cells)
        old.insertCell(c.unit, c.low);
    ASSERT_EQ(lines(para)[1]->firstCell->unit, u'，');
    ASSERT_TRUE(writePageFile(old, dir.path(), path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    PageModel page;
    setUpPage(page);
    openPage(page, dir.path(), path);
    expectRulesKept(page);
    EXPECT_EQ(shown(lines(paragraphs(page)[0])[0]).right(3), "字，|");
    EXPECT_EQ(PageModel::paragraphText(paragraphs(page)[0]), text);
    // Line breaks are layout: the page is not changed, and its file stays.
    EXPECT_FALSE(page.isModified());
    EXPECT_EQ(savePageFile(page, path), SaveOutcome::Skipped);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST(LineBreaking, LatinTakesItsAdvancesAndWrapsAtSpaces)
{
    ProportionalMetrics metrics;
    PageModel page;
    page.setMetrics(&metrics);
    setUpPage(page, 22, 300);
    const QString words = QStringLiteral("Lumora will wrap these illimitable words at spaces ");
    page.insertText(words.repeated(6) + QStringLiteral("中文，Lumora。"));
    layoutPage(page);
    expectRulesKept(page);

    // Each letter is as wide as its advance and starts where the one before
    // it ends, so no glyph reaches into its neighbour.
    Chunk* first = lines(paragraphs(page)[0])[0];
    ASSERT_EQ(shown(first).left(6), "Lumora");
    CharCell* m = first->firstCell->next->next;
    EXPECT_DOUBLE_EQ(m->right - m->x, 15);
    EXPECT_DOUBLE_EQ(m->next->x, m->right);
    EXPECT_DOUBLE_EQ(drawnLeft(m), m->x);
    EXPECT_DOUBLE_EQ(drawnWidth(m), 15);

    // No word is cut, and no line could have taken the next word.
    auto ls = lines(paragraphs(page)[0]);
    ASSERT_GT(ls.size(), 4u);
    for (size_t i = 0; i + 1 < ls.size(); ++i) {
        const QString line = shown(ls[i]);
        double next = 0;
        for (CharCell* c = ls[i + 1]->firstCell; c != ls[i + 1]->lastCell && c->unit != u' ';
             c = c->next)
            next += c->right - c->x;
        EXPECT_GT(width(page, ls[i]) + next, page.pageWidth()) << line.toStdString();
    }

    // A click lands on the letter drawn there, however narrow.
    for (CharCell* c = first->firstCell; c != first->lastCell; c = c->next)
        EXPECT_EQ(hitCell(page, first, int(c->x + (c->right - c->x) / 2 - 1)), c)
            << QString(QChar(c->unit)).toStdString();
}
