#pragma once

#include "page/Layout.h"
#include "page/PageModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <vector>

namespace lumora::test {

// A laid-out page holding `text` (paragraphs separated by "\n").
inline void fillPage(PageModel& page, const QString& text, int textSize = 22)
{
    page.setTextSize(textSize);
    page.setPageWidth(1000);
    page.setBodyWidth(1300);
    page.setMarginLeft(20);
    page.newEmptyPage();
    page.insertText(text);
    layoutPage(page);
}

inline std::vector<Chunk*> pageParagraphs(const PageModel& page)
{
    std::vector<Chunk*> out;
    for (Chunk* p = page.body() ? page.body()->firstChild : nullptr; p; p = p->following())
        out.push_back(p);
    return out;
}

// Creates a file (and its folders) with a little content.
inline void touchFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace lumora::test
