#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace lumora {

// The open page as the tree names it: the folders from below the library
// root down to the page, each with the label the tree shows and the name it
// has on disk. Empty while no page is open.
class OpenPage {
public:
    struct Step {
        QString label;
        QString name;
    };

    OpenPage() = default;
    explicit OpenPage(std::vector<Step> steps) : steps_(std::move(steps)) {}

    bool isOpen() const { return !steps_.empty(); }
    // The page's own label, and the label of the folder holding it (empty
    // for a page right below the root).
    QString pageLabel() const { return isOpen() ? steps_.back().label : QString(); }
    QString folderLabel() const
    {
        return steps_.size() > 1 ? steps_[steps_.size() - 2].label : QString();
    }
    QStringList labels() const;
    size_t depth() const { return steps_.size(); }

    // Paths below the library folder `root`, from the names on disk.
    QString folderPath(const QString& root) const;
    QString filePath(const QString& root) const;

    // Whether the item reached by `labels` from the root is the page or one
    // of its folders.
    bool liesWithin(const std::vector<QString>& labels) const;
    // Follows the item at `index` (0 = a child of the root) renamed from
    // `oldLabel`; false when the open page does not lie there.
    bool rename(size_t index, const QString& oldLabel, const QString& newLabel,
                const QString& newName);

private:
    std::vector<Step> steps_;
};

} // namespace lumora
