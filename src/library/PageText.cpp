#include "library/PageText.h"

#include "page/PageFile.h"
#include "page/PageModel.h"

namespace lumora {

QString pageModelText(const PageModel& page)
{
    return page.body ? PageModel::paragraphText(page.body) : QString();
}

bool readPageText(const QString& path, QString* text)
{
    PageModel page;
    if (!readPageFile(page, path) || !page.body)
        return false;
    if (text)
        *text = pageModelText(page);
    return true;
}

} // namespace lumora
