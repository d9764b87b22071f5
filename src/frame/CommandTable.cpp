/*
 * Holds the fixed list of the window's commands and three layouts that place them on the toolbar,
 * the page menu and the tree menu. Each command's entry sets its label, tooltip, pane, routing,
 * flags and shortcut keys. Layouts name commands by id, with empty slots as separators.
 * commandSpec finds an id's entry by a linear search and ends the program when there is none, so
 * any command a layout or caller names needs a row in the table. All data is static, and the
 * accessors return spans over arrays that last for the whole program.
 */
#include "frame/CommandTable.h"

#include <algorithm>
#include <cstdlib>

namespace lumora {

namespace {

using enum Command;
using Pane = CommandPane;
using Route = PageRoute;

// Fields an entry does not name keep CommandSpec's defaults. Several labels occur twice, e.g.
// PrevChapter and ViewPrevPage, and the table order is the order commandTable() gives. keys holds
// every shortcut, so Redo answers to two combinations. Route::Never marks entries such as
// ReadAloudVoice, FontMenu and the page width pair, and FontMenu is also disabled.
const CommandSpec table[] = {
    {.id = Save, .label = u"保存", .keys = {Qt::CTRL | Qt::Key_S}},
    {.id = NextChapter, .label = u"下一页", .keys = {QKeyCombination(Qt::Key_PageDown)}},
    {.id = PrevChapter, .label = u"上一页", .keys = {QKeyCombination(Qt::Key_PageUp)}},
    {.id = LeaveFullScreen, .label = u"退出全屏", .keys = {QKeyCombination(Qt::Key_Escape)}},
    {.id = Find, .label = u"查找", .keys = {Qt::CTRL | Qt::Key_F}},
    // Without hits these open the search bar, where the reader can type.
    {.id = FindNext, .label = u"查找下一个", .keys = {QKeyCombination(Qt::Key_F3)}},
    {.id = FindPrevious, .label = u"查找上一个", .keys = {Qt::SHIFT | Qt::Key_F3}},
    {.id = BookPacks, .label = u"书籍包", .tip = u"书籍包：从更新服务器下载整本书，放进书籍库"},
    // Held by the window: a bookmark is taken from the page or the tree, in
    // reading mode too (it changes nothing in the book).
    {.id = AddBookmark,
     .label = u"添加书签",
     .tip = u"添加书签（Ctrl+D）：记下眼前的第一行（或选中的文字）",
     .keys = {Qt::CTRL | Qt::Key_D}},
    {.id = ShowBookmarks, .label = u"书签", .checkable = true},
    {.id = Sync,
     .label = u"同步",
     .tip = u"同步：书籍库、阅读位置和书签经自己的 WebDAV 服务器与其他电脑保持一致"},
    {.id = SyncSettings, .label = u"同步设置"},
    {.id = Exit, .label = u"退出"},

    {.id = NewArticle, .label = u"新建文章", .pane = Pane::Tree},
    {.id = NewFolder, .label = u"新建目录", .pane = Pane::Tree},
    {.id = Rename, .label = u"更改名称", .pane = Pane::Tree},
    {.id = Delete, .label = u"删除", .pane = Pane::Tree},
    {.id = ImportNovel, .label = u"导入小说", .pane = Pane::Tree},
    {.id = CheckChapters, .label = u"检查章节", .pane = Pane::Tree},
    {.id = CleanBook,
     .label = u"净化本书",
     .tip = u"净化本书：删去章末提示、求票、扫校署名和网址等杂项，先预览再改",
     .pane = Pane::Tree},
    {.id = UndoClean, .label = u"撤销净化", .pane = Pane::Tree},

    {.id = FullScreen,
     .label = u"全屏模式",
     .toolbarLabel = u"全屏",
     .pane = Pane::Page,
     .needsPage = true,
     .checkable = true,
     .keys = {QKeyCombination(Qt::Key_F11)}},
    {.id = ReadingMode, .label = u"阅读模式", .pane = Pane::Page, .checkable = true},
    // The window's view runs it; + and - change the speed while it runs.
    {.id = AutoScroll,
     .label = u"自动滚动",
     .tip = u"自动滚动（F9）：页面自己往下滚，读完接着下一章；+ 加快，- 减慢，按任意键停止",
     .pane = Pane::Page,
     .needsPage = true,
     .checkable = true,
     .keys = {QKeyCombination(Qt::Key_F9)}},
    // The window's reading aloud runs these; Esc stops it before anything
    // else Esc does.
    {.id = ReadAloud,
     .label = u"朗读",
     .tip = u"朗读（F8）：从光标或屏幕上第一段读起，读完接着下一章；Esc 停止",
     .pane = Pane::Page,
     .needsPage = true,
     .checkable = true,
     .keys = {QKeyCombination(Qt::Key_F8)}},
    {.id = PauseReadAloud,
     .label = u"暂停朗读",
     .pane = Pane::Page,
     .checkable = true,
     .keys = {Qt::SHIFT | Qt::Key_F8}},
    {.id = ReadAloudFaster, .label = u"朗读加快", .pane = Pane::Page},
    {.id = ReadAloudSlower, .label = u"朗读减慢", .pane = Pane::Page},
    // A submenu of the voices the speech service offers.
    {.id = ReadAloudVoice, .label = u"朗读声音", .pane = Pane::Page, .route = Route::Never},
    // On through the library tree, like the toolbar's chapter buttons.
    {.id = ViewPrevPage, .label = u"上一页"},
    {.id = ViewNextPage, .label = u"下一页"},
    {.id = Colours,
     .label = u"配色设置",
     .toolbarLabel = u"配色",
     .pane = Pane::Page,
     .needsPage = true},
    // One click to a look; the button of the look shown stays down.
    {.id = DayLook,
     .label = u"日间",
     .tip = u"日间（Ctrl+1）：白底黑字",
     .pane = Pane::Page,
     .checkable = true,
     .keys = {Qt::CTRL | Qt::Key_1}},
    {.id = EyeCareLook,
     .label = u"护眼",
     .tip = u"护眼（Ctrl+2）：淡绿底深灰字",
     .pane = Pane::Page,
     .checkable = true,
     .keys = {Qt::CTRL | Qt::Key_2}},
    {.id = NightLook,
     .label = u"夜间",
     .tip = u"夜间（Ctrl+3）：深色页面，整个窗口一起变暗",
     .pane = Pane::Page,
     .checkable = true,
     .keys = {Qt::CTRL | Qt::Key_3}},
    // How the page shows its text, one of three; the files keep theirs, and
    // a converted page takes no edits.
    {.id = OriginalScript,
     .label = u"原文",
     .tip = u"原文：按文件里的字显示",
     .pane = Pane::Page,
     .checkable = true},
    {.id = SimplifiedScript,
     .label = u"简体",
     .tip = u"简体：转成简体字显示，文件不变；转换时不能编辑",
     .pane = Pane::Page,
     .checkable = true},
    {.id = TraditionalScript,
     .label = u"繁体",
     .tip = u"繁体：转成繁体字显示，文件不变；转换时不能编辑",
     .pane = Pane::Page,
     .checkable = true},
    {.id = NextBackground, .label = u"下一个背景", .pane = Pane::Page},
    {.id = PrevBackground, .label = u"上一个背景", .pane = Pane::Page},
    {.id = RandomBars,
     .label = u"随机换竖栏",
     .toolbarLabel = u"换竖边",
     .pane = Pane::Page,
     .needsPage = true},
    {.id = RandomLines,
     .label = u"随机换横栏",
     .toolbarLabel = u"换横线",
     .pane = Pane::Page,
     .needsPage = true},
    {.id = FontDialog,
     .label = u"字体设置",
     .toolbarLabel = u"字体",
     .pane = Pane::Page,
     .needsPage = true,
     .editsText = true},
    {.id = Bold, .label = u"粗体", .pane = Pane::Page, .needsPage = true, .editsText = true},
    {.id = FontMenu, .label = u"字体", .pane = Pane::Page, .route = Route::Never, .disabled = true},
    {.id = Preset, .label = u"预设置", .toolbarLabel = u"设置", .pane = Pane::Page},
    {.id = WiderPage, .label = u"加宽页面", .pane = Pane::Page, .route = Route::Never},
    {.id = NarrowerPage, .label = u"收窄页面", .pane = Pane::Page, .route = Route::Never},

    // The editing keys act on the page only while it has the focus.
    {.id = SelectAll,
     .label = u"全选",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_A}},
    {.id = Copy,
     .label = u"复制",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_C}},
    {.id = Cut,
     .label = u"剪切",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .editsText = true,
     .keys = {Qt::CTRL | Qt::Key_X}},
    {.id = Paste,
     .label = u"粘贴",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .editsText = true,
     .keys = {Qt::CTRL | Qt::Key_V}},
    {.id = Undo,
     .label = u"撤销",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_Z}},
    {.id = Redo,
     .label = u"重做",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}},
    {.id = ExtendUp,
     .label = u"向上选择",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::SHIFT | Qt::Key_Up}},
    {.id = ExtendDown,
     .label = u"向下选择",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::SHIFT | Qt::Key_Down}},
    // Keys held for the page that it leaves unused, so that neither pane
    // acts on them.
    {.id = ExtendLeft,
     .label = u"向左选择",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::SHIFT | Qt::Key_Left}},
    {.id = ExtendRight,
     .label = u"向右选择",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::SHIFT | Qt::Key_Right}},
    {.id = CtrlUp,
     .label = u"Ctrl+上",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_Up}},
    {.id = CtrlDown,
     .label = u"Ctrl+下",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_Down}},
    {.id = CtrlLeft,
     .label = u"Ctrl+左",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_Left}},
    {.id = CtrlRight,
     .label = u"Ctrl+右",
     .pane = Pane::Page,
     .route = Route::WhenActive,
     .keys = {Qt::CTRL | Qt::Key_Right}},
};

// An empty optional marks a separator. Command ids convert to CommandSlot, so layouts list ids and
// separators side by side; the toolbar uses them between its three groups.
constexpr CommandSlot Separator = std::nullopt;

// One group of buttons or items per line.
// clang-format off
const CommandSlot toolbar[] = {
    NewFolder, NewArticle, Save, Bold, FontDialog,
    Separator,
    Colours, DayLook, EyeCareLook, NightLook, RandomBars, RandomLines, NextBackground,
    PrevBackground, FullScreen, ReadingMode, AutoScroll, ReadAloud, PrevChapter, NextChapter,
    Separator,
    Preset, BookPacks, Sync, Exit,
};

// A command can sit in several layouts, e.g. FullScreen and AutoScroll are on the toolbar and in
// this menu; the page menu also holds AddBookmark and ShowBookmarks, which have no pane set.
const CommandSlot pageMenu[] = {
    FullScreen, ReadingMode, AutoScroll,
    Separator,
    ViewPrevPage, ViewNextPage,
    Separator,
    Colours, NextBackground, PrevBackground, RandomBars, RandomLines,
    Separator,
    DayLook, EyeCareLook, NightLook,
    Separator,
    OriginalScript, SimplifiedScript, TraditionalScript,
    Separator,
    FontDialog, Bold, FontMenu,
    Separator,
    Preset,
    Separator,
    AddBookmark, ShowBookmarks,
    Separator,
    ReadAloud, PauseReadAloud, ReadAloudFaster, ReadAloudSlower, ReadAloudVoice,
};

// Holds the tree-pane commands plus Sync and SyncSettings, which have no pane set.
const CommandSlot treeMenu[] = {
    NewArticle, NewFolder,
    Separator,
    Rename, Delete,
    Separator,
    ImportNovel, CheckChapters,
    Separator,
    CleanBook, UndoClean,
    Separator,
    Sync, SyncSettings,
};
// clang-format on

} // namespace

// Spans the whole array in table order; the array has static storage, so the span never dangles.
std::span<const CommandSpec> commandTable()
{
    return table;
}

const CommandSpec& commandSpec(Command id)
{
    // A pass over the table on every call; with duplicate ids the first entry is returned.
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [id](const CommandSpec& c) { return c.id == id; });
    // Ending here avoids returning a reference past the array, so each new Command value needs its
    // row.
    if (found == std::end(table))
        std::abort(); // every command has its entry
    return *found;
}

// Separators are included as empty slots, which callers must skip or draw as dividers.
std::span<const CommandSlot> toolbarLayout()
{
    return toolbar;
}

// The page menu's slots in order, separators included.
std::span<const CommandSlot> pageMenuLayout()
{
    return pageMenu;
}

// The tree menu's slots in order, separators included.
std::span<const CommandSlot> treeMenuLayout()
{
    return treeMenu;
}

} // namespace lumora
