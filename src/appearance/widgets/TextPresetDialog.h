#pragma once

#include "appearance/PresetLogic.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumora {

class PageController;
class ReaderContext;

// "预设置": body text size and font, line and paragraph spacing, the title
// keyword for chapter detection, and two buttons that widen or narrow the
// page at once.
class TextPresetDialog : public QDialog {
    Q_OBJECT
public:
    TextPresetDialog(const PresetValues& values, const std::vector<FontFace>& faces,
                     PageController& page, QWidget* parent = nullptr);

    // The edited values; valid after "确定".
    const PresetValues& values() const { return values_; }

    QLineEdit* textSizeEdit() const { return textSize_; }
    QComboBox* fontList() const { return fonts_; }
    QLineEdit* rowSpacingEdit() const { return rowSpacing_; }
    QLineEdit* paraSpacingEdit() const { return paraSpacing_; }
    QLineEdit* keywordEdit() const { return keyword_; }
    QPushButton* widerButton() const { return wider_; }
    QPushButton* narrowerButton() const { return narrower_; }

public Q_SLOTS:
    // Refuses a field that is not an integer in its range, in field order,
    // with a message; the field gets the focus and the dialog stays open.
    void accept() override;

private:
    PresetValues values_;
    PageController& page_;
    QLineEdit* textSize_;
    QComboBox* fonts_;
    QLineEdit* rowSpacing_;
    QLineEdit* paraSpacing_;
    QLineEdit* keyword_;
    QPushButton* wider_;
    QPushButton* narrower_;
};

// Command "预设置": runs the dialog modally from the page's values and the
// reader's title keyword; "确定" applies and stores them; then the open page
// is laid out again (whichever button closed the dialog).
void runPresetDialog(QWidget* parent, PageController& page, ReaderContext& context,
                     QString& titleKeyword);

// Fills a font list box from `faces` with `current` selected; returns the
// list built. Every entry shows in its own face, "默认" in the face
// `defaultFace` names (empty: the page's default reading face).
FontList fillFontList(QComboBox* box, const std::vector<FontFace>& faces, const QString& current,
                      const QString& defaultFace = QString());

} // namespace lumora
