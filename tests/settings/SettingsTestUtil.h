#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "settings/ReaderSettings.h"

namespace lumora::test {

// An application folder of its own with an empty control/ folder, and the
// settings file in it.
class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        app = tmp.path() + u'/';
        QDir().mkpath(app + "control");
    }

    void writeIni(const QByteArray& text)
    {
        QFile f(settingsFilePath(app));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QByteArray fileBytes()
    {
        QFile f(settingsFilePath(app));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString stored(QStringView section, QStringView key)
    {
        return IniFile::load(settingsFilePath(app)).value(section, key).value_or("<missing>");
    }

    QTemporaryDir tmp;
    QString app;
};

// Writes a solid picture; the format follows the name, BMP for other names.
inline void writePicture(const QString& path, int w, int h, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool known = suffix == "bmp" || suffix == "jpg" || suffix == "png" || suffix == "tif";
    image.save(path, known ? nullptr : "BMP");
}

// Bounding box of the pixels that are mostly opaque.
inline QRect opaqueBounds(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

inline QImage transparentSurface(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace lumora::test
