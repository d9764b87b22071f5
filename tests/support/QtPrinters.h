#pragma once

// Readable Qt strings in GoogleTest's failure messages (instead of their
// bytes one by one).
#include <QString>
#include <QStringView>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(QStringView text, std::ostream* os)
{
    PrintTo(text.toString(), os);
}
