#include "library/PageViewPort.h"

#include "page/PageFile.h"
#include "page/PageModel.h"

namespace lumora {

void ModelPageView::openPage(const QString& folder, const QString& file)
{
    OpenPage(page_, folder, file);
}

bool ModelPageView::savePage(const QString& /*folder*/, const QString& file)
{
    const SaveOutcome outcome = SavePageFile(page_, file);
    writes_ += outcome == SaveOutcome::Written ? 1 : 0;
    failedWrites_ += outcome == SaveOutcome::Failed ? 1 : 0;
    return outcome != SaveOutcome::Failed;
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
