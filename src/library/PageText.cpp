/*
 * Reads a page's plain text: both readPageText overloads fill a PageModel, one by path and one
 * from the bytes at the listed file's native path, and share textOf to turn the read status into a
 * result.
 */
#include "library/PageText.h"

#include "library/LibraryListing.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "platform/SafeFile.h"

namespace lumora {

QString pageModelText(const PageModel& page)
{
    return page.body() ? PageModel::paragraphText(page.body()) : QString();
}

namespace {
Result<QString> textOf(const PageModel& page, const Status& read)
{
    if (!read)
        return Result<QString>::failure(read.why());
    // A read that reports success but leaves no body fails too, so an empty successful result
    // always comes from a page that has a body.
    if (!page.body())
        return Result<QString>::failure(cannotOpenMessage());
    return pageModelText(page);
}
} // namespace

Result<QString> readPageText(const QString& path)
{
    PageModel page;
    const Status read = readPageFile(page, path);
    return textOf(page, read);
}

Result<QString> readPageText(const PageFileInfo& file)
{
    const std::optional<QByteArray> bytes = readWholeFileAt(file.nativePath);
    if (!bytes)
        return Result<QString>::failure(cannotOpenMessage());
    PageModel page;
    const Status read = readPageFileBytes(page, *bytes);
    return textOf(page, read);
}

} // namespace lumora
