/*
 * Maps toolbar commands to SVG icons in the resources. toolbarIcon searches the iconFiles table
 * for the command and returns an empty icon for any command not listed. When onDark is asked and a
 * "-on-dark" file exists, that variant is used, otherwise the plain one. The more button always
 * uses its dark variant.
 */
#include "frame/widgets/ToolbarIcons.h"

#include "frame/CommandTable.h"

#include <QFile>
#include <algorithm>
#include <iterator>

namespace lumora {

namespace {

struct IconFile {
    Command command;
    const char* name; // res/icons/<name>.svg
};

// A new toolbar picture: its SVG file in res/icons/ and one line here. A
// picture with ink straight on the toolbar also has a <name>-on-dark.svg
// with light ink, for a dark toolbar.
constexpr IconFile iconFiles[] = {
    {Command::NewFolder, "new-folder"},
    {Command::NewArticle, "new-article"},
    {Command::Save, "save"},
    {Command::Bold, "bold"},
    {Command::FontDialog, "font"},
    {Command::Colours, "colours"},
    {Command::DayLook, "day-look"},
    {Command::EyeCareLook, "eye-care-look"},
    {Command::NightLook, "night-look"},
    {Command::RandomBars, "random-bars"},
    {Command::RandomLines, "random-lines"},
    {Command::NextBackground, "next-background"},
    {Command::PrevBackground, "prev-background"},
    {Command::FullScreen, "full-screen"},
    {Command::ReadingMode, "reading-mode"},
    {Command::AutoScroll, "auto-scroll"},
    {Command::ReadAloud, "read-aloud"},
    {Command::PrevChapter, "prev-chapter"},
    {Command::NextChapter, "next-chapter"},
    {Command::Preset, "preset"},
    {Command::BookPacks, "book-packs"},
    {Command::Sync, "sync"},
    {Command::Exit, "exit"},
};

QString iconPath(const QString& name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

} // namespace

QIcon toolbarIcon(Command command, bool onDark)
{
    // Linear search; the first entry for the command wins.
    const auto found = std::find_if(std::begin(iconFiles), std::end(iconFiles),
                                    [command](const IconFile& f) { return f.command == command; });
    if (found == std::end(iconFiles))
        return QIcon();
    const QString name = QLatin1String(found->name);
    const QString dark = iconPath(name + QStringLiteral("-on-dark"));
    // For FullScreen on a dark toolbar: ":/icons/full-screen-on-dark.svg" if that resource exists,
    // else ":/icons/full-screen.svg".
    return QIcon(onDark && QFile::exists(dark) ? dark : iconPath(name));
}

QIcon moreButtonIcon()
{
    // Always the light-ink picture, whatever the toolbar's colour.
    return QIcon(iconPath(QStringLiteral("more-on-dark")));
}

QIcon windowIcon()
{
    return QIcon(iconPath(QStringLiteral("lumora")));
}

} // namespace lumora
