#pragma once

#include <QTreeView>

namespace lumora {

// The library tree: folders and chapter pages below the library root, with
// lines and expand buttons, the selection always shown and no in-place
// editing. Folders are listed lazily as they are expanded.
class CTomelyTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CTomelyTreeView(QWidget* parent = nullptr);
};

} // namespace lumora
