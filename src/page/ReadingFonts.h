#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

namespace lumora {

// An installed family and the weight a face name is drawn in.
struct ResolvedFace {
    QString family;
    QFont::Weight weight = QFont::Normal;
    bool operator==(const ResolvedFace&) const = default;
};

// Turns the face names that pages, the settings file and the program itself
// use into faces that are installed. Pages and settings come from Windows,
// where they name faces such as 方正楷体S-超大字符集, 宋体 or 隶书 that a Linux
// desktop does not have; left to fontconfig, every one of them would fall
// back to the same sans face and 粗体 would change nothing visible.
//
// An installed family is used as it is. A well-known Chinese face name is
// replaced by an installed face of the same kind (kai, song/serif, hei);
// 隶书, the face of 粗体, by a bold hei face, so that a bold paragraph always
// stands out from the kai or serif text around it. Anything else, and the
// default font, is the reading face: kai first.
class ReadingFonts {
public:
    // `installed`: the families of the font database.
    explicit ReadingFonts(const QStringList& installed);

    // The fonts of this screen; needs a QGuiApplication.
    static const ReadingFonts& system();

    // The names the page uses when neither the paragraph nor the settings
    // name a face, and the face 粗体 gives a paragraph.
    static const QString& fullWidthDefaultName(); // 方正楷体S-超大字符集
    static const QString& halfWidthDefaultName(); // 宋体
    static const QString& boldName();             // 隶书
    // The word the settings and the font lists use for the default font.
    static const QString& defaultWord(); // 默认

    // Empty and "默认" mean the default reading face.
    ResolvedFace resolve(const QString& name) const;
    ResolvedFace readingFace() const { return resolve(fullWidthDefaultName()); }

    // Installed Chinese faces, best first, that supply characters a face
    // lacks, so that text never shows as empty boxes.
    const QStringList& fallbackFamilies() const { return fallbacks_; }

    // A font for `name` at `pixelSize`: the resolved face, then the
    // fallbacks.
    QFont font(const QString& name, int pixelSize) const;

private:
    enum class Kind { Kai, Song, Hei, Bold, Unknown };
    static Kind kindOf(const QString& name);
    QString firstInstalled(Kind kind) const;

    QHash<QString, QString> installed_; // lower case -> as installed
    QString kai_, song_, hei_;          // the best installed face of each kind
    QStringList fallbacks_;
    QString anyFamily_; // the last resort when no Chinese face is installed
};

} // namespace lumora
