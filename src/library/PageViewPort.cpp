#include "library/PageViewPort.h"

#include "page/PageFile.h"
#include "page/PageModel.h"

namespace lumora {

void ModelPageView::openPage(const QString& folder, const QString& file)
{
    OpenPage(page_, folder, file);
}

void ModelPageView::savePage(const QString& folder, const QString& file)
{
    if (IsPageEmpty(page_))
        return;
    if (WritePageFile(page_, folder, file))
        ++writes_;
    else
        ++failedWrites_;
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
