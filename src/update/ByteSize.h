#pragma once

#include <QString>

namespace lumora {

// A short size text in the style of the Windows shell: "532 字节",
// "1.30 KB", "22.9 KB", "2.28 MB". Three significant digits, truncated, and
// never more than three digits before the point (1000 KB shows as 0.97 MB).
QString formatByteSize(qint64 bytes);

} // namespace lumora
