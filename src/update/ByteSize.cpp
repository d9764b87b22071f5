#include "update/ByteSize.h"

#include <array>

namespace lumora {

QString formatByteSize(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return QStringLiteral("%1 字节").arg(bytes);

    static constexpr std::array<const char*, 6> units = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Work in hundredths of a unit with integers so truncation is exact.
    std::size_t unit = 0;
    quint64 divisor = 1024;
    while (unit + 1 < units.size() && static_cast<quint64>(bytes) / divisor >= 1000) {
        divisor *= 1024;
        ++unit;
    }
    const quint64 whole = static_cast<quint64>(bytes) / divisor;
    const quint64 rest = static_cast<quint64>(bytes) % divisor;
    const auto fraction = [&](quint64 scale) {
        // Scale both down for the largest units so rest * scale cannot overflow.
        quint64 r = rest;
        quint64 d = divisor;
        while (d > (quint64(1) << 56)) {
            r >>= 10;
            d >>= 10;
        }
        return r * scale / d;
    };
    QString number;
    if (whole < 10)
        number = QStringLiteral("%1.%2").arg(whole).arg(fraction(100), 2, 10, QLatin1Char('0'));
    else if (whole < 100)
        number = QStringLiteral("%1.%2").arg(whole).arg(fraction(10));
    else
        number = QString::number(whole);
    return number + u' ' + QLatin1String(units[unit]);
}

} // namespace lumora
