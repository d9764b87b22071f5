/*
 * Checks ErrorLog against its file. Each append adds one entry ending in CR LF, as UTF-16 with no
 * leading mark. A size cap trims the oldest entries whole. A log whose folder is absent reports
 * failure and does not create that folder.
 */
#include "platform/ErrorLog.h"
#include "platform/SafeFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;

namespace {

QString logText(const QString& path)
{
    // A missing or unreadable file decodes as empty text, and halving the byte count drops an odd
    // trailing byte.
    const QByteArray bytes = readWholeFile(path).value_or(QByteArray());
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                              bytes.size() / 2);
}

} // namespace

TEST(ErrorLog, AppendsWholeEntriesAndKeepsTheNewestWithinItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ErrLog.txt"));
    const ErrorLog log(path, 200);
    ASSERT_TRUE(log.append(QStringLiteral("甲")));
    ASSERT_TRUE(log.append(QStringLiteral("乙")));
    EXPECT_EQ(logText(path), QStringLiteral("甲\r\n乙\r\n"));

    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(log.append(QStringLiteral("第%1条").arg(i)));
    // Each two-digit entry such as 第49条 plus CR LF is six UTF-16 units, 12 bytes, so at most 16 of
    // them fit in 200 bytes.
    EXPECT_LE(QFileInfo(path).size(), 200);
    const QString text = logText(path);
    EXPECT_TRUE(text.endsWith(QStringLiteral("第49条\r\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("甲")));
    // Only whole entries remain, the oldest gone first.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    static const QRegularExpression entry(QStringLiteral("^第\\d+条$"));
    for (const QString& line : lines)
        EXPECT_TRUE(entry.match(line).hasMatch()) << line.toStdString();

    // A log that cannot be written says so and leaves nothing behind.
    const ErrorLog nowhere(dir.filePath(QStringLiteral("missing/ErrLog.txt")));
    EXPECT_FALSE(nowhere.append(QStringLiteral("丙")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}
