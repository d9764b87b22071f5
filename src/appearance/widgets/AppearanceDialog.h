#pragma once

#include "settings/ReaderSettings.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace lumora {

class ColourButton;
class PageController;
class ReaderContext;
struct ColourSchemes;

// "颜色设置": page colours, colour schemes, picture folders and decoration
// sizes and modes. Modeless and live: every change goes at once into the
// colour state, the reader settings or the picture catalogs, and the page is
// redrawn. Created once and then hidden and shown again.
class AppearanceDialog : public QDialog {
    Q_OBJECT
public:
    // The values the view hands over when it opens the dialog.
    struct Copies {
        int bg = 0;
        int text = 0;
        int barInsetPercent = 0;
        int pairedBarMaxWidth = 200;
        int linePictureHeight = 0;
        int separatorOverhangPercent = 0;
        int separatorHeight = 0;
        int useCommonBar = 0;
        int useCommonLine = 0;
        int useCommonSeparator = 0;
        int randomLineScope = 0;
    };
    static Copies copiesOf(const ColourSchemes& colours, const ReaderSettings& settings);

    enum Slider { VerticalIndent, VerticalWidth, LineHeight, SeparatorLength, SeparatorHeight };
    enum Check { VerticalMode, LineMode, SeparatorMode };

    // The controls are filled from `copies` here, once: later openings only
    // refresh the copies (setCopies) and keep the controls as last left.
    AppearanceDialog(const Copies& copies, PageController& page, ReaderContext& context,
                     QWidget* parent = nullptr);

    const Copies& copies() const { return copies_; }
    void setCopies(const Copies& copies) { copies_ = copies; }
    // The page the dialog redraws and the reader's settings it changes.
    void setPage(PageController& page, ReaderContext& context)
    {
        page_ = &page;
        context_ = &context;
    }
    // Seconds since the epoch, the seed of "随机正文配色" (tests fix it).
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

    ColourButton* backgroundButton() const { return bgButton_; }
    ColourButton* textButton() const { return textButton_; }
    QComboBox* schemeList() const { return schemes_; }
    QPushButton* saveSchemeButton() const { return saveButton_; }
    QPushButton* randomButton() const { return randomButton_; }
    QComboBox* pictureList(PictureKind kind) const { return pictures_[int(kind)]; }
    QSlider* slider(Slider which) const { return sliders_[which]; }
    QCheckBox* checkBox(Check which) const { return checks_[which]; }
    QRadioButton* selectRadio(int index) const;
    QPushButton* wholeButton() const { return wholeButton_; }
    QPushButton* alternateButton() const { return alternateButton_; }

    // The page colours were chosen elsewhere (a look's button): the colour
    // buttons, the copies and the scheme list show them, as if picked here.
    void showChosenScheme(const QString& name);

public Q_SLOTS:
    // "整体配色" (also Enter): the control values become the copies; no
    // setting changes.
    void accept() override;
    // "交替配色" (also Esc and the close box): the two button colours become
    // the page colours and the alternating mode goes on.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ReaderContext& context() const { return *context_; }
    QWidget* buildColourBox();
    QWidget* buildPictureBox();
    QWidget* buildSizeBox();
    void fillControls();

    void backgroundPicked(int colour);
    void textPicked(int colour);
    void schemeChosen(int index);
    void saveScheme();
    void randomColours();
    void pictureChosen(PictureKind kind, int index);
    void writeSlider(Slider which, int value);
    void writeAllSliders();
    void repaint();

    Copies copies_;
    PageController* page_;
    ReaderContext* context_;
    std::function<qint64()> clock_;

    ColourButton* bgButton_;
    ColourButton* textButton_;
    QComboBox* schemes_;
    QPushButton* saveButton_;
    QPushButton* randomButton_;
    std::array<QComboBox*, 3> pictures_{};
    std::array<QStringList, 3> pictureEntries_;
    std::array<int, 3> pictureIndex_{-1, -1, -1};
    std::array<QSlider*, 5> sliders_{};
    std::array<QLabel*, 5> sliderValues_{};
    std::array<QCheckBox*, 3> checks_{};
    QButtonGroup* radios_;
    QPushButton* wholeButton_;
    QPushButton* alternateButton_;
};

// Command "配色设置": creates the dialog on first use (parented to `parent`),
// refreshes its copies from the stores on every use and shows it without
// blocking.
AppearanceDialog* openColourDialog(QWidget* parent, PageController& page, ReaderContext& context);
// The dialog `parent` holds, once created; nullptr before.
AppearanceDialog* colourDialog(QWidget* parent);

} // namespace lumora
