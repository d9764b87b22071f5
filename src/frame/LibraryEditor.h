#pragma once

#include <QString>

namespace lumora {

class ChapterSwitcher;
class LibraryItem;
class LibraryTreeModel;

// The library tree's editing commands without any widget: new article, new
// folder, rename (on disk, the open page following) and delete.
class LibraryEditor {
public:
    enum class Mode { NewArticle = 1, NewFolder = 2, Rename = 3 };
    enum class Outcome {
        Done,      // the tree (and the disk) changed
        Unchanged, // nothing to do, or a failure that ends the command
        AskAgain,  // the name was refused: show the dialog again with it
    };

    LibraryEditor(LibraryTreeModel& tree, ChapterSwitcher& chapters);

    // The name dialog's OK, acting on the item selected now. Rename takes the
    // old name from that item.
    Outcome applyName(Mode mode, const QString& typed);
    // What the name field starts with: for a rename the selected item's name
    // on disk without ".xml" (so that OK alone changes nothing), else empty.
    QString startingName(Mode mode) const;
    // Deletes the selected item when it holds nothing in the tree.
    void deleteSelected();

    static QString collisionMessage(); // "存在相同名字的文章，请另换一个名字"
    static QString notEmptyMessage();  // "请先删除此目录下的所有文件"
    static QString badNameMessage();
    static QString onDiskMessage();
    static QString renameFailedMessage();
    static QString rootRenameMessage();
    static QString rootDeleteMessage();
    static QString tooDeepMessage();

    // A name a file or folder of the library can have: no path separator,
    // not "." or "..", no control character, at most 255 bytes as UTF-8.
    static bool isStorableName(const QString& name);

private:
    Outcome insert(Mode mode, const QString& name);
    Outcome rename(LibraryItem* item, const QString& name);
    bool holdsOpenPage(const LibraryItem* item) const;

    LibraryTreeModel& tree_;
    ChapterSwitcher& chapters_;
};

} // namespace lumora
