#include "library/PageText.h"

#include "page/PageFile.h"
#include "page/PageModel.h"

namespace lumora {

QString PageModelText(const PageModel& page)
{
    return page.body ? PageModel::ParagraphText(page.body) : QString();
}

bool ReadPageText(const QString& path, QString* text)
{
    PageModel page;
    if (!ReadPageFile(page, path) || !page.body)
        return false;
    if (text)
        *text = PageModelText(page);
    return true;
}

} // namespace lumora
