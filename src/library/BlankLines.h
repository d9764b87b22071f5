#pragma once

#include <QString>
#include <QStringView>

namespace lumora {

// A page's text with its empty lines (nothing but white space) left out, so
// that a run of them between two lines is just the paragraph break between
// them. A text of nothing but empty lines stays as it is: a page is never
// left without a line.
QString foldBlankLines(QStringView text);

} // namespace lumora
