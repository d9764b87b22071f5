#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace lumora {

// The value of a numeral as chapter headings write it: Chinese numerals with
// units (十五, 一百零一, 两千, 三万), digit by digit (一二零, 一〇〇), formal
// digits (壹贰叁), Arabic digits in half or full width (12, １２) and Roman
// numerals (XIV). Spaces inside are not allowed here; callers drop them.
// nullopt for anything else or a value past 99,999,999.
std::optional<int> parseNumeral(QStringView text);

// What a chapter title says about its place in the book.
struct HeadingNumber {
    // The volume (第二卷, 卷二, 第一部), when the title names one.
    std::optional<int> volume;
    // The chapter within the book or the volume (第三章, 第12回, CHAPTER IV).
    std::optional<int> chapter;
    // The word after the chapter number ("章", "回", "节", "集", "篇", or
    // "卷"/"部" for a title that names only a volume); "CHAPTER" for English.
    QString unit;
    // How the title writes the chapter number, for messages.
    QString written;

    bool hasNumber() const { return chapter || volume; }
};

// Reads the first heading number of a title: "第" + numeral + unit, "卷" or
// "卷之" + numeral, "CHAPTER"/"Chapter" + numeral. White space inside the
// numeral is skipped (第 一 回). A volume followed by a chapter
// (第一卷 第三章) gives both.
HeadingNumber readHeadingNumber(QStringView title);

// "第" + numeral + the character after it, where the title begins (after
// spaces and opening quotes or brackets): "第二只牌名" gives 2, "只" and
// "第二只". Says nothing of whether that character is a chapter's unit.
struct LeadingOrdinal {
    int value = 0;
    QChar unit;
    QString written;
};
std::optional<LeadingOrdinal> leadingOrdinal(QStringView title);

// Whether "第" stands before a numeral anywhere in the title.
bool hasOrdinal(QStringView title);

// Spaces, quotes, brackets and marks a line may begin with before its
// heading word: "“第十二章", "【第十二章】", "  第十二章".
qsizetype leadingMarks(QStringView line);

// The chapter title inside a page or folder name of a book: the name without
// ".xml" and without the "0001_" the importer puts before it (or "0001b_" of
// a page split off a chapter). Empty when the name carries no title
// ("0001.xml", "00001.xml").
QString titleOfEntryName(QStringView name);

// A page or folder name as a reader would name the chapter: its title when
// it carries one, else the name without ".xml" ("0012.xml" gives "0012").
QString readableEntryName(QStringView name);

} // namespace lumora
