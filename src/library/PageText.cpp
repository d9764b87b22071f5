#include "library/PageText.h"

#include "page/PageFile.h"
#include "page/PageModel.h"

namespace lumora {

QString pageModelText(const PageModel& page)
{
    return page.body ? PageModel::paragraphText(page.body) : QString();
}

std::optional<QString> readPageText(const QString& path)
{
    PageModel page;
    if (!readPageFile(page, path) || !page.body)
        return std::nullopt;
    return pageModelText(page);
}

} // namespace lumora
