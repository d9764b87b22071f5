#pragma once

#include <QIcon>
#include <QList>
#include <QListWidget>

namespace lumora {

// A list whose entries show an icon from an icon list and a word-wrapped
// text beside it; each entry keeps the index of its icon.
class IconListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit IconListWidget(QWidget* parent = nullptr);

    void setIconList(const QList<QIcon>& icons, int iconSize);
    int iconSize() const { return iconSize_; }
    // Appends an entry and returns its row.
    int addString(const QString& text, int iconIndex);
    int iconIndexOf(int row) const;
    QIcon iconOf(int row) const;

private:
    QList<QIcon> icons_;
    int iconSize_ = 32;
};

} // namespace lumora
