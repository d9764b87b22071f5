#pragma once

#include <QString>

namespace lumora {

class PageModel;

// The characters of a page in order, without the end-of-line marks: a page
// made from imported text gives that text back without its carriage returns.
QString pageModelText(const PageModel& page);

// Reads a page file and returns its text. False when the file is no page;
// the page file reader has then shown its message.
bool readPageText(const QString& path, QString* text);

} // namespace lumora
