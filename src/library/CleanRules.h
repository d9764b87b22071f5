#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace lumora {

// The rules of 净化: which lines, or which parts of lines, of a book are
// junk the author never wrote. They live in "control/CleanRules.txt", a
// file the reader edits; without it the built-in defaults apply. One rule a
// line: "整行|部分 文字|正则 <pattern>  # <comment>".

enum class CleanScope {
    WholeLine, // 整行: the line goes
    Part,      // 部分: only what matched goes
};

struct CleanRule {
    int fileLine = 0; // 1-based line of the rules file
    CleanScope scope = CleanScope::WholeLine;
    bool regex = false;
    QString pattern;
    QString comment;
    QRegularExpression compiled; // regex rules

    // How the preview names it: the comment, or the rule itself without one.
    QString label() const;
};

struct CleanRuleError {
    int fileLine = 0;
    QString text;
    QString why; // in the reader's words
};

// A span of a line, in UTF-16 units.
using LineSpan = std::pair<qsizetype, qsizetype>; // start, length

class CleanRules {
public:
    static CleanRules parse(const QString& text);
    // The rules of `appDir`'s control/ folder, or the defaults when it holds
    // no rules file (or one that cannot be read).
    static CleanRules load(const QString& appDir);
    static QString filePath(const QString& appDir);
    // The text of the default rules file.
    static QString defaultText();

    const std::vector<CleanRule>& rules() const { return rules_; }
    const std::vector<CleanRuleError>& errors() const { return errors_; }
    // Where the rules came from: the file, or empty for the defaults.
    const QString& source() const { return source_; }

    // Where rule `index` matches a line (the line without its line feed).
    // A whole-line rule gives the whole line once, or nothing.
    std::vector<LineSpan> matches(int index, QStringView line) const;

    // "规则文件第 N 行：…" for each rule that was passed over.
    QString errorSummary() const;

private:
    std::vector<CleanRule> rules_;
    std::vector<CleanRuleError> errors_;
    QString source_;
};

// Nothing but white space (U+3000 included).
bool isBlankText(QStringView text);

} // namespace lumora
