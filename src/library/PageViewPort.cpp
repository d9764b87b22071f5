#include "library/PageViewPort.h"

#include "page/PageFile.h"
#include "page/PageModel.h"

namespace lumora {

void ModelPageView::openPage(const QString& folder, const QString& file)
{
    OpenPage(page_, folder, file);
}

bool ModelPageView::savePage(const QString& folder, const QString& file)
{
    if (IsPageEmpty(page_))
        return true;
    if (WritePageFile(page_, folder, file)) {
        ++writes_;
        return true;
    }
    ++failedWrites_;
    return false;
}

QString ModelPageView::openPagePath() const
{
    return page_.body ? page_.pagePath : QString();
}

void ModelPageView::clearPage()
{
    page_.ClearPage();
}

void ModelPageView::insertText(QStringView text)
{
    page_.InsertText(text);
}

} // namespace lumora
