/*
 * Derives the tree labels and the disk paths of the open page from its steps, and checks or
 * follows renames of the folders it lies in.
 */
#include "frame/OpenPage.h"

namespace lumora {

QStringList OpenPage::labels() const
{
    QStringList out;
    for (const Step& step : steps_)
        out << step.label;
    return out;
}

QString OpenPage::folderPath(const QString& root) const
{
    if (!isOpen())
        return {};
    QString folder = root;
    // Every step but the last is a folder: steps a, b, p.xml under root R give R/a/b, and filePath
    // then appends p.xml.
    for (size_t i = 0; i + 1 < steps_.size(); ++i)
        folder += u'/' + steps_[i].name;
    return folder;
}

QString OpenPage::filePath(const QString& root) const
{
    return isOpen() ? folderPath(root) + u'/' + steps_.back().name : QString();
}

bool OpenPage::liesWithin(const std::vector<QString>& labels) const
{
    // An empty chain is refused, and a chain longer than the page's steps cannot lie within it.
    if (labels.empty() || labels.size() > steps_.size())
        return false;
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] != steps_[i].label)
            return false;
    return true;
}

bool OpenPage::rename(size_t index, const QString& oldLabel, const QString& newLabel,
                      const QString& newName)
{
    if (index >= steps_.size() || steps_[index].label != oldLabel)
        return false;
    // An empty new name falls back to the new label as the disk name.
    steps_[index] = {newLabel, newName.isEmpty() ? newLabel : newName};
    return true;
}

} // namespace lumora
