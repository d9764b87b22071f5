/*
 * Turns the text of a rules file into clean rules and records the lines it could not use, then
 * applies one rule at a time to a line of a book. `parse` reads each line as a scope word, a kind
 * word, a pattern and an optional "#" comment, and keeps only rules that parse fully, compiling
 * the pattern when it is a regex. `load` parses the rules file under the app folder when its bytes
 * can be read, else the built-in text. `matches` takes a rule by its place in `rules()`, not by
 * its file line, and returns spans for that rule's hits. `errorSummary` lists the refused lines.
 */
#include "library/CleanRules.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>

namespace lumora {

namespace {

// The scope and kind words a rule line must start with; they are compared exactly, so any other
// spelling refuses the line.
const QString WholeLineWord = QStringLiteral("整行");
const QString PartWord = QStringLiteral("部分");
const QString TextWord = QStringLiteral("文字");
const QString RegexWord = QStringLiteral("正则");

bool isSpace(QChar c)
{
    return c.isSpace();
}

// Takes the next word of `rest` (up to white space) and moves past it.
QString takeWord(QStringView& rest)
{
    // Leading white space is skipped, then a run of non-space is taken; for example " 部分 文字 abc"
    // gives "部分" and leaves " 文字 abc". With nothing left, the word is empty and `rest` becomes
    // empty.
    qsizetype i = 0;
    while (i < rest.size() && isSpace(rest[i]))
        ++i;
    qsizetype j = i;
    while (j < rest.size() && !isSpace(rest[j]))
        ++j;
    const QString word = rest.sliced(i, j - i).toString();
    rest = rest.sliced(j);
    return word;
}

// The comment begins at the first "#" that follows white space.
qsizetype commentStart(QStringView rest)
{
    // Starts at 1 because a "#" only opens a comment after a space, so "a#b" stays part of the
    // pattern while "a # b" gives 2.
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest[i] == u'#' && isSpace(rest[i - 1]))
            return i;
    }
    return -1;
}

// Characters allowed around a whole-line text match: space, punctuation and symbols such as dashes
// or stars.
bool isPunctuationOrSpace(QChar c)
{
    return isSpace(c) || c.isPunct() || c.isSymbol();
}

} // namespace

bool isBlankText(QStringView text)
{
    for (QChar c : text) {
        if (!isSpace(c))
            return false;
    }
    return true;
}

QString CleanRule::label() const
{
    // Without a comment, a part rule for the text "abc" is labelled "部分 文字 abc".
    if (!comment.isEmpty())
        return comment;
    return (scope == CleanScope::WholeLine ? WholeLineWord : PartWord) + u' ' +
           (regex ? RegexWord : TextWord) + u' ' + pattern;
}

CleanRules CleanRules::parse(const QString& text)
{
    CleanRules out;
    // Lines are split on "\n" and a trailing "\r" is dropped so CRLF files parse alike; skipped
    // blank and comment lines still count, so fileLine is the line number in the file.
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const int fileLine = int(n) + 1;
        // A refused line is recorded with its reason and skipped; the lines after it are still
        // parsed.
        const auto refuse = [&](const QString& why) {
            out.errors_.push_back({fileLine, line, why});
        };
        QStringView rest(line);
        CleanRule rule;
        rule.fileLine = fileLine;
        const QString scope = takeWord(rest);
        if (scope != WholeLineWord && scope != PartWord) {
            refuse(QStringLiteral("第一个词应是“整行”或“部分”"));
            continue;
        }
        rule.scope = scope == WholeLineWord ? CleanScope::WholeLine : CleanScope::Part;
        const QString kind = takeWord(rest);
        if (kind != TextWord && kind != RegexWord) {
            refuse(QStringLiteral("第二个词应是“文字”或“正则”"));
            continue;
        }
        rule.regex = kind == RegexWord;
        // The comment is cut off before the pattern is taken, and the pattern is trimmed, so a
        // text pattern can neither begin nor end with white space.
        const qsizetype hash = commentStart(rest);
        if (hash >= 0) {
            rule.comment = rest.sliced(hash + 1).trimmed().toString();
            rest = rest.first(hash);
        }
        rule.pattern = rest.trimmed().toString();
        if (rule.pattern.isEmpty()) {
            refuse(QStringLiteral("没有要查找的内容"));
            continue;
        }
        if (rule.regex) {
            // Unicode properties make classes such as \w and \s cover CJK and other non-ASCII
            // characters.
            rule.compiled =
                QRegularExpression(rule.pattern, QRegularExpression::UseUnicodePropertiesOption);
            if (!rule.compiled.isValid()) {
                refuse(QStringLiteral("正则表达式有误：%1").arg(rule.compiled.errorString()));
                continue;
            }
        }
        // Only rules that passed every check are kept, so indexes into rules_ skip refused lines.
        out.rules_.push_back(std::move(rule));
    }
    return out;
}

QString CleanRules::filePath(const QString& appDir)
{
    QString dir = appDir;
    // An empty appDir gives the relative path "control/CleanRules.txt".
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir + QStringLiteral("control/CleanRules.txt");
}

QString CleanRules::defaultText()
{
    QFile file(QStringLiteral(":/lumora/CleanRules.txt"));
    // An unreadable resource gives an empty text, which parses into no rules and no errors.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

CleanRules CleanRules::load(const QString& appDir)
{
    const QString path = filePath(appDir);
    if (const std::optional<QByteArray> bytes = readWholeFile(path)) {
        CleanRules rules = parse(QString::fromUtf8(*bytes));
        // source_ is set only when the file was read, so it stays empty for the defaults.
        rules.source_ = path;
        return rules;
    }
    return parse(defaultText());
}

std::vector<LineSpan> CleanRules::matches(int index, QStringView line) const
{
    std::vector<LineSpan> out;
    // An index outside the rules or an empty line gives no spans.
    if (index < 0 || size_t(index) >= rules_.size() || line.isEmpty())
        return out;
    const CleanRule& rule = rules_[size_t(index)];
    if (rule.regex) {
        QRegularExpressionMatchIterator it = rule.compiled.globalMatch(line.toString());
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Empty matches are skipped, so a pattern that can match nothing (such as "x*") only
            // reports non-empty runs.
            if (m.capturedLength() == 0)
                continue;
            // One non-empty match is enough for a whole-line rule: the span covers the whole line
            // and the search stops.
            if (rule.scope == CleanScope::WholeLine)
                return {{0, line.size()}};
            out.emplace_back(m.capturedStart(), m.capturedLength());
        }
        return out;
    }
    if (rule.scope == CleanScope::WholeLine) {
        // The text alone on its line, white space and punctuation around it
        // aside: a story line that merely quotes it stays.
        const qsizetype at = line.indexOf(rule.pattern, 0, Qt::CaseInsensitive);
        // Only the first case-insensitive occurrence is tested; for the pattern "本章完", "——本章完——"
        // yields the whole line, while "他说本章完了" yields nothing because "他说" is not punctuation or
        // space.
        if (at < 0)
            return out;
        const auto plain = [](QStringView s) {
            return std::all_of(s.begin(), s.end(), isPunctuationOrSpace);
        };
        if (plain(line.first(at)) && plain(line.sliced(at + rule.pattern.size())))
            out.emplace_back(0, line.size());
        return out;
    }
    // The search resumes after each hit, so hits never overlap: "aa" in "aaaa" gives (0,2) and
    // (2,2).
    for (qsizetype at = line.indexOf(rule.pattern, 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(rule.pattern, at + rule.pattern.size(), Qt::CaseInsensitive))
        out.emplace_back(at, rule.pattern.size());
    return out;
}

QString CleanRules::errorSummary() const
{
    QStringList lines;
    // One line per refused rule, joined with line feeds; empty when every line was used.
    for (const CleanRuleError& e : errors_)
        lines << QStringLiteral("规则文件第 %1 行没有用上：%2").arg(e.fileLine).arg(e.why);
    return lines.join(u'\n');
}

} // namespace lumora
