/*
 * Implements the page-view port over a bare PageModel by handing each call to the model, and
 * counts how the writes of savePage turn out.
 */
#include "library/PageViewPort.h"

#include "page/PageFile.h"
#include "page/PageModel.h"

namespace lumora {

void ModelPageView::openPage(const QString& folder, const QString& file)
{
    lumora::openPage(page_, folder, file);
}

bool ModelPageView::savePage(const QString& /*folder*/, const QString& file)
{
    const SaveOutcome outcome = savePageFile(page_, file);
    // Only Written and Failed are counted; any other outcome counts as neither and still returns
    // true.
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
    page_.clearPage();
}

void ModelPageView::insertText(QStringView text)
{
    page_.insertText(text);
}

} // namespace lumora
