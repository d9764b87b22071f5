#pragma once

#include "platform/Result.h"

#include <QString>

namespace lumora {

class PageModel;
struct PageFileInfo;

// The characters of a page in order, without the end-of-line marks: a page
// made from imported text gives that text back without its carriage returns.
QString pageModelText(const PageModel& page);

// The text of a page file; fails, saying why, when the file is no page.
Result<QString> readPageText(const QString& path);
// The same for a listed page, opened by its bytes on disk, so that a name
// the file-name encoding cannot decode is read too.
Result<QString> readPageText(const PageFileInfo& page);

} // namespace lumora
