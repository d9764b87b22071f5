#include "library/PageText.h"

#include "library/LibraryListing.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "platform/Messages.h"
#include "platform/SafeFile.h"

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

std::optional<QString> readPageText(const PageFileInfo& file)
{
    const std::optional<QByteArray> bytes = readWholeFileAt(file.nativePath);
    if (!bytes) {
        showMessage(QStringLiteral("未能打开"));
        return std::nullopt;
    }
    PageModel page;
    if (!readPageFileBytes(page, *bytes) || !page.body)
        return std::nullopt;
    return pageModelText(page);
}

} // namespace lumora
