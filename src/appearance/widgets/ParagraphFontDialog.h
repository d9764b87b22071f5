#pragma once

#include "appearance/PresetLogic.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace lumora {

class PageController;

// "字体设置": the font height and face of the caret's paragraph, or of every
// paragraph the selection touches.
class ParagraphFontDialog : public QDialog {
    Q_OBJECT
public:
    // `viewFont`: the page's font, which "默认" stands for here (empty: the
    // default reading face).
    ParagraphFontDialog(int height, const QString& fontName, const std::vector<FontFace>& faces,
                        const QString& viewFont = QString(), QWidget* parent = nullptr);

    // Valid after "确定".
    int height() const { return height_; }
    // The selected list entry; the paragraph's own name while nothing else
    // was picked (empty: none).
    QString fontName() const { return fontName_; }

    QLineEdit* heightEdit() const { return heightEdit_; }
    QComboBox* fontList() const { return fonts_; }

public Q_SLOTS:
    // Refuses a height that is not an integer from 1 to 1000.
    void accept() override;

private:
    int height_;
    QString fontName_;
    QLineEdit* heightEdit_;
    QComboBox* fonts_;
};

// Command "字体设置". Says "请选择字符数据块！" when there is no selection
// and the caret is not in a character block.
void runFontDialog(QWidget* parent, PageController& page);

} // namespace lumora
