#pragma once

#include "page/Clipboard.h"
#include "page/Layout.h"
#include "page/PageModel.h"

#include <QGuiApplication>
#include <QString>
#include <optional>
#include <vector>

namespace lumora::test {

// Fonts need a GUI application; one for the whole program, offscreen.
inline void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_page";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A page laid out as a reader sees it by default: text size 22, page width
// 1000, a client area wide enough for it.
inline void setUpPage(PageModel& page, int textSize = 22, int pageWidth = 1000)
{
    page.setTextSize(textSize);
    page.setPageWidth(pageWidth);
    page.setBodyWidth(1300);
    page.setMarginLeft(20);
    page.newEmptyPage();
}

inline std::vector<Chunk*> paragraphs(const PageModel& page)
{
    std::vector<Chunk*> out;
    for (Chunk* p = page.body() ? page.body()->firstChild : nullptr; p; p = p->following())
        out.push_back(p);
    return out;
}

inline std::vector<Chunk*> lines(const Chunk* paragraph)
{
    std::vector<Chunk*> out;
    for (Chunk* l = paragraph->firstChild; l; l = l->following())
        out.push_back(l);
    return out;
}

// The line's characters with the end-of-line mark shown as "|".
inline QString shown(const Chunk* line)
{
    QString s;
    for (const CharCell* c = line->firstCell; c; c = c->next) {
        s += c->isEndOfLine() ? QChar(u'|') : QChar(c->unit);
        if (c->low)
            s += QChar(c->low);
    }
    return s;
}

// Every line of the page as `shown` gives it.
inline std::vector<QString> lineTexts(const PageModel& page)
{
    std::vector<QString> out;
    for (Chunk* p : paragraphs(page))
        for (Chunk* l : lines(p))
            out.push_back(shown(l));
    return out;
}

inline int cellCount(const Chunk* line)
{
    int n = 0;
    for (const CharCell* c = line->firstCell; c; c = c->next)
        ++n;
    return n;
}

inline QString chinese(int count, int start = 0)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(char16_t(0x4E00 + (start + i) % 2000));
    return s;
}

// Text full of what makes cutting hard: quotes after stops, brackets,
// ellipses and dashes, and Latin words and numbers.
inline QString punctuated(int sentences)
{
    const QString parts[] = {
        QStringLiteral("宝玉笑道：“这个妹妹我曾见过的。”"),
        QStringLiteral("黛玉听了，心下想道：「好生奇怪，倒像在那里见过一般！」"),
        QStringLiteral("（众人都笑了）"),
        QStringLiteral("他说……"),
        QStringLiteral("——这话从何说起？"),
        QStringLiteral("《石头记》又名《红楼梦》，"),
        QStringLiteral("Lumora reads 3.14 pages, "),
        QStringLiteral("【注】第一回，"),
        QStringLiteral("凤姐儿道：“‘天下真有这样标致的人物！’"),
    };
    QString text;
    for (int i = 0; i < sentences; ++i)
        text += parts[(i * 7 + i / 9) % 9];
    return text;
}

// Every paragraph's text followed by "|".
inline QString pageText(const PageModel& page)
{
    QString all;
    for (Chunk* p : paragraphs(page))
        all += PageModel::paragraphText(p) + u'|';
    return all;
}

// A clipboard in memory whose steps can be made to fail.
struct FakeClipboard : Clipboard {
    bool failOpen = false;
    bool failEmpty = false;
    bool failSet = false;
    std::optional<QString> content;
    int opens = 0;
    int closes = 0;
    bool open() override
    {
        ++opens;
        return !failOpen;
    }
    bool empty() override
    {
        if (failEmpty)
            return false;
        content.reset();
        return true;
    }
    bool setText(const QString& t) override
    {
        if (failSet)
            return false;
        content = t;
        return true;
    }
    std::optional<QString> text() override { return content; }
    void close() override { ++closes; }
};

} // namespace lumora::test
