// Real chapters imported at the page widths and text sizes readers use: no
// line begins with a closing mark or ends with an opening one, and the page
// file gives back the text byte for byte.
#include "PageTestUtil.h"
#include "page/LineBreaking.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString chapterText()
{
    QString text = QString::fromUtf8(
        fileBytes(QStringLiteral(LUMORA_TEST_DATA_DIR "/hongloumeng-ch3.utf8.txt")));
    return text.remove(u'\r');
}

QString wholeText(const PageModel& page)
{
    QString all;
    for (Chunk* p : paragraphs(page))
        all += PageModel::paragraphText(p);
    return all;
}

// The text's last and first characters at every break between two lines
// of a paragraph, empty lines passed over.
void expectBreaksKept(const PageModel& page, const std::string& where)
{
    int checked = 0;
    for (Chunk* p : paragraphs(page)) {
        const CharCell* last = nullptr;
        for (Chunk* l : lines(p)) {
            const CharCell* first = l->firstCell == l->lastCell ? nullptr : l->firstCell;
            if (last && first) {
                ++checked;
                EXPECT_FALSE(isClosingMark(first->unit))
                    << where << " starts: " << shown(l).toStdString();
                EXPECT_FALSE(isOpeningMark(last->unit))
                    << where << " ends before: " << shown(l).toStdString();
                EXPECT_FALSE(last->unit == first->unit && isPairedMark(first->unit))
                    << where << " splits: " << shown(l).toStdString();
                EXPECT_TRUE(breaksKeepRules(page, l)) << where << ": " << shown(l).toStdString();
            }
            if (first)
                last = l->lastCell->prev;
        }
    }
    EXPECT_GT(checked, 50) << where;
}

} // namespace

TEST(LineBreakingCorpus, ChaptersKeepTheRulesAndRoundTripByteForByte)
{
    ensureGuiApplication();
    const struct {
        const char* name;
        QString text;
    } texts[] = {{"红楼梦 第三回", chapterText()}, {"punctuation", punctuated(500)}};
    ASSERT_GT(texts[0].text.size(), 10000);
    for (const auto& t : texts) {
        for (int pageWidth : {1000, 1400, 1600}) {
            for (int textSize : {22, 30}) {
                const std::string where = std::string(t.name) + " at " + std::to_string(pageWidth) +
                                          "/" + std::to_string(textSize);
                QTemporaryDir dir;
                ReaderContext context(dir.path());
                PageController controller(context);
                controller.setGeometry({.clientWidth = 2000, .clientHeight = 900});
                controller.initialUpdate();
                PageModel& page = controller.page();
                page.setPageWidth(pageWidth);
                page.setTextSize(textSize);
                const QString path = dir.filePath(QStringLiteral("0001_第三回.xml"));
                // Filled as the importer fills a chapter.
                controller.openPage(dir.path(), path);
                {
                    PageBatch batch(page);
                    page.insertText(t.text);
                }
                expectBreaksKept(page, where);
                const std::vector<QString> laidOut = lineTexts(page);
                ASSERT_TRUE(controller.savePage(dir.path(), path)) << where;

                // Read back as the window opens it: the same lines, and the
                // text byte for byte.
                PageController again(context);
                again.setGeometry({.clientWidth = 2000, .clientHeight = 900});
                again.initialUpdate();
                again.page().setPageWidth(pageWidth);
                again.page().setTextSize(textSize);
                again.openPage(dir.path(), path);
                EXPECT_EQ(wholeText(again.page()).toUtf8(), t.text.toUtf8()) << where;
                EXPECT_EQ(lineTexts(again.page()), laidOut) << where;
                // Line breaks are layout: the file written again is the same.
                const QString copy = dir.filePath(QStringLiteral("copy.xml"));
                ASSERT_TRUE(writePageFile(again.page(), dir.path(), copy));
                EXPECT_EQ(fileBytes(copy), fileBytes(path)) << where;
            }
        }
    }
}
