#pragma once

namespace lumora {

// What the library tree's menu offers on the selected item.
enum class LibraryCommand {
    NewArticle,
    NewFolder,
    Rename,
    Delete,
    ImportNovel,
    CheckChapters,
};

} // namespace lumora
