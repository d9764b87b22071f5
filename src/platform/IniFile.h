#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumora {

// An INI profile file with the semantics of the Windows profile functions
// that the settings rely on: section and key names match without regard to
// letter case, values are text of at most 255 characters, and writing one key
// keeps every other section, key and comment as it was.
//
// Reads UTF-16LE with a byte-order mark, UTF-8 (with or without one) and
// GB18030/GBK; a file is written back in the encoding it was read in, a new
// file as UTF-8.
class IniFile {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16LeBom, Gb18030 };

    static constexpr int MaxValueLength = 255;

    IniFile() = default;
    // A missing or unreadable file gives an empty profile with exists() false.
    static IniFile load(const QString& path);

    bool exists() const { return exists_; }
    // The file is there but could not be read: writing this profile back
    // would replace every key it holds, so writers refuse.
    bool isUnreadable() const { return unreadable_; }
    Encoding encoding() const { return encoding_; }

    // The value of a key, cut to 255 characters and trimmed; nullopt when the
    // section or key is missing. A key present with an empty value gives "".
    std::optional<QString> value(QStringView section, QStringView key) const;
    QString value(QStringView section, QStringView key, const QString& fallback) const;

    void setValue(QStringView section, QStringView key, const QString& value);

    // Writes the whole profile to a temporary file beside the target and
    // renames it over the target. False when the folder is missing or the
    // file cannot be written; the old file is then left as it was.
    bool save(const QString& path) const;

    QByteArray toBytes() const;
    static IniFile fromBytes(const QByteArray& bytes);

private:
    qsizetype findSection(QStringView section) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;
    qsizetype findKey(qsizetype sectionLine, QStringView key) const;

    QStringList lines_;
    QString newline_ = QStringLiteral("\n");
    Encoding encoding_ = Encoding::Utf8;
    bool exists_ = false;
    bool unreadable_ = false;
};

// One-shot helpers in the style of the profile functions.
QString readProfileString(const QString& path, QStringView section, QStringView key,
                          const QString& fallback);
bool writeProfileString(const QString& path, QStringView section, QStringView key,
                        const QString& value);

} // namespace lumora
