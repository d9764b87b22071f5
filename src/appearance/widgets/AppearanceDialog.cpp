/*
 * Builds and runs the modeless "颜色设置" dialog: the constructor lays out three group boxes, fills
 * every control from the Copies snapshot, and only then connects the handlers that write into the
 * ReaderContext and redraw the page. The sliderSpecs and checkSpecs tables pair each control index
 * with a ReaderSettings member and a Copies member, so copiesOf, fillControls, writeSlider and
 * accept walk one shared order. accept only updates copies_, while reject makes the two button
 * colours the page colours and turns alternating on. openColourDialog keeps a single dialog as a
 * direct child of the window and reuses it.
 */
#include "appearance/widgets/AppearanceDialog.h"

#include "appearance/ColourDialogLogic.h"
#include "appearance/widgets/ColourButton.h"
#include "appearance/widgets/DialogServices.h"
#include "appearance/widgets/SchemeNameDialog.h"
#include "page/PageController.h"
#include "platform/Messages.h"
#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderContext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <ctime>

namespace lumora {

namespace {

// One row of the size box: its label, the slider range, and member pointers to the live setting a
// move writes and to the copy the row is filled from and saved into. The row index is also the
// Slider enum value, so the table order must stay VerticalIndent, VerticalWidth, LineHeight,
// SeparatorLength, SeparatorHeight for writeSlider(Slider(i)) and slider(which) to reach the same
// row.
struct SliderSpec {
    const char16_t* label;
    int low, high;
    int ReaderSettings::*setting;
    int AppearanceDialog::Copies::*copy;
};

using Copies = AppearanceDialog::Copies;

// Ranges are set before positions, so the width slider is never clipped to
// a default 0..100.
const SliderSpec sliderSpecs[] = {
    {u"竖栏缩进：", 0, 100, &ReaderSettings::barInsetPercent, &Copies::barInsetPercent},
    {u"竖栏宽度：", 200, 1000, &ReaderSettings::pairedBarMaxWidth, &Copies::pairedBarMaxWidth},
    {u"行线粗细：", 0, 13, &ReaderSettings::linePictureHeight, &Copies::linePictureHeight},
    {u"段分割线长短：", 0, 100, &ReaderSettings::separatorOverhangPercent,
     &Copies::separatorOverhangPercent},
    {u"段分割线粗细：", 0, 50, &ReaderSettings::separatorHeight, &Copies::separatorHeight},
};

// The same pairing for the three mode check boxes; the row index is the Check enum value
// (VerticalMode, LineMode, SeparatorMode), and both members hold 1 for checked and 0 for not.
struct CheckSpec {
    const char16_t* label;
    int ReaderSettings::*setting;
    int AppearanceDialog::Copies::*copy;
};

const CheckSpec checkSpecs[] = {
    {u"竖栏统一模式", &ReaderSettings::useCommonBar, &Copies::useCommonBar},
    {u"行线统一模式", &ReaderSettings::useCommonLine, &Copies::useCommonLine},
    {u"段分割线统一模式", &ReaderSettings::useCommonSeparator, &Copies::useCommonSeparator},
};

// The index of each label is its button id in radios_ and the number stored as randomLineScope.
const char16_t* const radioLabels[] = {u"仅行线换", u"仅段分割线换", u"全部变换"};

// Row k's label sits beside the list that is handled as PictureKind(k).
const char16_t* const pictureLabels[] = {u"背景图:", u"竖边图:", u"行线图:"};

// Turns a table literal into a QString; the literals are zero-terminated UTF-16.
QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

// Takes the two page colours from the colour state, and every table-driven value plus
// randomLineScope from the settings; because the loops run over the spec tables, a new table row
// is copied without changing this function.
AppearanceDialog::Copies AppearanceDialog::copiesOf(const ColourSchemes& colours,
                                                    const ReaderSettings& settings)
{
    Copies c;
    c.bg = colours.bg;
    c.text = colours.text;
    for (const SliderSpec& s : sliderSpecs)
        c.*s.copy = settings.*s.setting;
    for (const CheckSpec& s : checkSpecs)
        c.*s.copy = settings.*s.setting;
    c.randomLineScope = settings.randomLineScope;
    return c;
}

// The default clock returns whole seconds from std::time, the seed randomColours uses; setClock
// replaces it.
AppearanceDialog::AppearanceDialog(const Copies& copies, PageController& page,
                                   ReaderContext& readerContext, QWidget* parent)
    : QDialog(parent), copies_(copies), page_(&page), context_(&readerContext),
      clock_([] { return qint64(std::time(nullptr)); }), bgButton_(new ColourButton),
      textButton_(new ColourButton), schemes_(new QComboBox),
      saveButton_(new QPushButton(QStringLiteral("保存为方案"))),
      randomButton_(new QPushButton(QStringLiteral("随机正文配色"))),
      radios_(new QButtonGroup(this)), wholeButton_(new QPushButton(QStringLiteral("整体配色"))),
      alternateButton_(new QPushButton(QStringLiteral("交替配色")))
{
    setWindowTitle(QStringLiteral("颜色设置"));
    setModal(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(wholeButton_);
    buttons->addWidget(alternateButton_);
    // As the default button, "整体配色" takes Enter, so Enter keeps the copies instead of switching to
    // alternating colours.
    wholeButton_->setDefault(true);
    connect(wholeButton_, &QPushButton::clicked, this, &AppearanceDialog::accept);
    // "交替配色" runs the overridden reject, the same slot Esc and the close box reach, so every way
    // of leaving except "整体配色" turns alternating colours on.
    connect(alternateButton_, &QPushButton::clicked, this, &AppearanceDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildColourBox());
    layout->addWidget(buildPictureBox());
    layout->addWidget(buildSizeBox());
    layout->addLayout(buttons);

    fillControls();

    connect(bgButton_, &ColourButton::colourPicked, this, &AppearanceDialog::backgroundPicked);
    connect(textButton_, &ColourButton::colourPicked, this, &AppearanceDialog::textPicked);
    // activated is emitted only for a choice the user makes, so index changes made in code by
    // fillControls, showChosenScheme and saveScheme never reach schemeChosen.
    connect(schemes_, &QComboBox::activated, this, &AppearanceDialog::schemeChosen);
    connect(saveButton_, &QPushButton::clicked, this, &AppearanceDialog::saveScheme);
    connect(randomButton_, &QPushButton::clicked, this, &AppearanceDialog::randomColours);
    // Each lambda captures its own index, which picks the row in the arrays and spec tables;
    // pictures_, sliders_ and checks_ must already have been created by the build functions above.
    for (int k = 0; k < 3; ++k) {
        connect(pictures_[k], &QComboBox::activated, this,
                [this, k](int index) { pictureChosen(PictureKind(k), index); });
    }
    for (int i = 0; i < 5; ++i) {
        connect(sliders_[i], &QSlider::valueChanged, this,
                [this, i](int value) { writeSlider(Slider(i), value); });
    }
    for (int i = 0; i < 3; ++i) {
        connect(checks_[i], &QCheckBox::clicked, this, [this, i](bool on) {
            // clicked comes only from the user, so the setChecked calls in fillControls write
            // nothing; the setting gets 1 or 0, the same encoding Copies uses.
            context().settings.*checkSpecs[i].setting = on ? 1 : 0;
            repaint();
        });
    }
    // The radio only decides what later "随机换横栏" commands renew.
    connect(radios_, &QButtonGroup::idClicked, this, [this](int id) {
        // The button id, 0 to 2, is stored as it is.
        context().settings.randomLineScope = id;
        repaint();
    });
}

// A four-column grid: the two colour buttons on row 0, the scheme list spanning columns 1 to 3 on
// row 1, and the save and random buttons under the last two columns on row 2.
QWidget* AppearanceDialog::buildColourBox()
{
    auto* box = new QGroupBox(QStringLiteral("正文"));
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("全文背景色:")), 0, 0);
    grid->addWidget(bgButton_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("全文文字色:")), 0, 2);
    grid->addWidget(textButton_, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("经典配色方案")), 1, 0);
    grid->addWidget(schemes_, 1, 1, 1, 3);
    grid->addWidget(saveButton_, 2, 2);
    grid->addWidget(randomButton_, 2, 3);
    schemes_->setMinimumContentsLength(12);
    return box;
}

// The three picture lists are created here, so they exist before fillControls fills them and
// before the constructor connects them.
QWidget* AppearanceDialog::buildPictureBox()
{
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    for (int k = 0; k < 3; ++k) {
        pictures_[k] = new QComboBox;
        pictures_[k]->setMinimumContentsLength(12);
        grid->addWidget(new QLabel(text(pictureLabels[k])), k, 0);
        grid->addWidget(pictures_[k], k, 1);
    }
    return box;
}

// Five slider rows (0 to 4), then the three check boxes on row 5 and the three radios on row 6;
// the radios join radios_ with ids 0 to 2, which makes them exclusive.
QWidget* AppearanceDialog::buildSizeBox()
{
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (int i = 0; i < 5; ++i, ++row) {
        sliders_[i] = new QSlider(Qt::Horizontal);
        sliders_[i]->setMinimumWidth(200);
        // The number beside the slider, so the reader sees what it sets.
        auto* value = sliderValues_[i] = new QLabel;
        // Leaves room for four digits, the widest value any range reaches (1000).
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Keeps the number in step with every later move, including the clamp that setValue
        // applies.
        connect(sliders_[i], &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
        grid->addWidget(new QLabel(text(sliderSpecs[i].label)), row, 0);
        grid->addWidget(sliders_[i], row, 1, 1, 2);
        grid->addWidget(value, row, 3);
    }
    for (int i = 0; i < 3; ++i) {
        checks_[i] = new QCheckBox(text(checkSpecs[i].label));
        grid->addWidget(checks_[i], row, i);
    }
    ++row;
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(text(radioLabels[i]));
        radios_->addButton(radio, i);
        grid->addWidget(radio, row, i);
    }
    return box;
}

void AppearanceDialog::fillControls()
{
    // Filled before the dialog's own handlers are connected, so filling
    // writes no setting.
    for (int i = 0; i < 5; ++i) {
        sliders_[i]->setRange(sliderSpecs[i].low, sliderSpecs[i].high);
        // setValue clamps to the range just set, so a width copy below 200 shows as 200.
        sliders_[i]->setValue(copies_.*sliderSpecs[i].copy);
        // Set by hand as well, because setValue to the slider's current value (0 on a new slider)
        // emits no valueChanged and would leave the label blank.
        sliderValues_[i]->setNum(sliders_[i]->value());
    }
    bgButton_->setColour(copies_.bg);
    textButton_->setColour(copies_.text);

    schemes_->addItems(sortedSchemeNames(context().colours.schemes));
    // The list starts with no entry shown, so it does not claim that the current colours come from
    // a scheme.
    schemes_->setCurrentIndex(-1);

    for (int i = 0; i < 3; ++i)
        checks_[i]->setChecked(copies_.*checkSpecs[i].copy != 0);
    // button returns nullptr for an id outside 0 to 2, and then no radio is checked; accept later
    // stores that case as 0.
    if (QAbstractButton* radio = radios_->button(copies_.randomLineScope))
        radio->setChecked(true);

    ReaderSettings& settings = context().settings;
    for (int k = 0; k < 3; ++k) {
        const auto kind = PictureKind(k);
        const QString base = pictureBaseFolder(context().appDir(), kind);
        // pictureEntries_ keeps the list text so pictureChosen can recognise the last entry and
        // pass the entries on; pictureIndex_ remembers the set in use, for re-picks and for
        // cancelled browsers.
        pictureEntries_[k] = pictureFolderEntries(base);
        pictures_[k]->addItems(pictureEntries_[k]);
        pictureIndex_[k] =
            pictureFolderSelection(pictureEntries_[k], pictureFolder(settings, kind), base);
        pictures_[k]->setCurrentIndex(pictureIndex_[k]);
    }
}

// qobject_cast yields nullptr when no button has that id.
QRadioButton* AppearanceDialog::selectRadio(int index) const
{
    return qobject_cast<QRadioButton*>(radios_->button(index));
}

// Redraws the page through the controller, not the dialog; every live change ends here.
void AppearanceDialog::repaint()
{
    page_->redraw();
}

void AppearanceDialog::backgroundPicked(int colour)
{
    ColourSchemes& state = context().colours;
    // alternate 0 leaves alternating mode, so the page draws in the one pair being set.
    state.alternate = 0;
    state.bg = colour;
    repaint();
}

void AppearanceDialog::textPicked(int colour)
{
    ColourSchemes& state = context().colours;
    state.alternate = 0;
    state.text = colour;
    repaint();
}

void AppearanceDialog::schemeChosen(int index)
{
    // index is -1 only when nothing is chosen; when selectScheme returns false, the buttons and
    // copies are left as they were.
    if (index < 0)
        return;
    ColourSchemes& state = context().colours;
    if (!selectScheme(state, schemes_->itemText(index)))
        return;
    bgButton_->setColour(state.bg);
    textButton_->setColour(state.text);
    // The copies follow a scheme at once, unlike a single picked colour, which reaches them only
    // through accept.
    copies_.bg = state.bg;
    copies_.text = state.text;
    repaint();
}

void AppearanceDialog::showChosenScheme(const QString& name)
{
    const ColourSchemes& state = context().colours;
    bgButton_->setColour(state.bg);
    textButton_->setColour(state.text);
    copies_.bg = state.bg;
    copies_.text = state.text;
    // The blocker keeps setCurrentIndex from emitting currentIndexChanged; findText gives -1 for a
    // name that is not listed, which clears the shown choice.
    const QSignalBlocker quiet(schemes_);
    schemes_->setCurrentIndex(schemes_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void AppearanceDialog::saveScheme()
{
    // Goes through runModal rather than exec, so a test's runner can fill in the name and answer.
    SchemeNameDialog ask(this);
    if (runModal(ask) != QDialog::Accepted)
        return;
    const QString name = ask.name();
    // The names as listed, kept in sorted order by fillControls and by the insert below, for the
    // duplicate check and for sortedPosition.
    QStringList listed;
    for (int i = 0; i < schemes_->count(); ++i)
        listed << schemes_->itemText(i);
    // The lambda is asked only to confirm replacing an existing name; Yes means replace.
    const SaveSchemeResult result = lumora::saveScheme(context().colours, listed, name, [] {
        return showMessage(QStringLiteral("有重名配色方案，是否将其替换"), MessageButtons::YesNo,
                           MessageIcon::Question) == MessageAnswer::Yes;
    });
    // Only a new name adds a row; a replaced scheme keeps its row.
    if (result == SaveSchemeResult::Appended) {
        const QSignalBlocker quiet(schemes_);
        const int shown = schemes_->currentIndex();
        const int at = int(sortedPosition(listed, name));
        schemes_->insertItem(at, name);
        // The shown row keeps showing: with row 3 shown and the new name inserted at 2, the old
        // row moves to 4; with nothing shown (-1) the index stays -1.
        schemes_->setCurrentIndex(shown >= at ? shown + 1 : shown);
    }
}

void AppearanceDialog::randomColours()
{
    // Seeded from the clock, so a click in a new second can give a different pair; the copies are
    // not touched here.
    const ColourPair pair = randomColourPair(quint64(clock_()));
    ColourSchemes& state = context().colours;
    state.alternate = 0;
    state.bg = pair.bg;
    state.text = pair.text;
    bgButton_->setColour(pair.bg);
    textButton_->setColour(pair.text);
    repaint();
}

void AppearanceDialog::pictureChosen(PictureKind kind, int index)
{
    const int k = int(kind);
    // The last entry is the custom one: with four entries, index 3.
    const bool custom = index == pictureEntries_[k].size() - 1;
    // Picking the set already in use again changes nothing; "自定义" always
    // opens the folder browser.
    if (index == pictureIndex_[k] && !custom)
        return;
    // The folder browser is handed over as a callback, so whether it opens is left to
    // choosePictureFolder.
    const bool chosen = choosePictureFolder(
        kind, pictureEntries_[k], index, pictureBaseFolder(context().appDir(), kind),
        [this] { return folderBrowser().browse(this); }, context().settings, context().catalogs,
        *page_);
    if (chosen) {
        pictureIndex_[k] = index;
    } else {
        // A cancelled browser changes nothing, so the list shows the set in
        // use again.
        const QSignalBlocker quiet(pictures_[k]);
        pictures_[k]->setCurrentIndex(pictureIndex_[k]);
    }
}

void AppearanceDialog::writeSlider(Slider which, int value)
{
    // Called on every valueChanged, so a drag redraws the page at each step.
    context().settings.*sliderSpecs[which].setting = value;
    repaint();
}

// Writes without redrawing; showEvent redraws once afterwards.
void AppearanceDialog::writeAllSliders()
{
    ReaderSettings& settings = context().settings;
    for (int i = 0; i < 5; ++i)
        settings.*sliderSpecs[i].setting = sliders_[i]->value();
}

// Runs on every show, reopenings included, so the settings take the positions the sliders were
// left at.
void AppearanceDialog::showEvent(QShowEvent* event)
{
    // A slider reports its position whenever it is shown, so a stored value
    // outside its range becomes the nearest one it can show.
    writeAllSliders();
    repaint();
    QDialog::showEvent(event);
}

void AppearanceDialog::accept()
{
    copies_.bg = bgButton_->colour();
    copies_.text = textButton_->colour();
    for (int i = 0; i < 5; ++i)
        copies_.*sliderSpecs[i].copy = sliders_[i]->value();
    for (int i = 0; i < 3; ++i)
        copies_.*checkSpecs[i].copy = checks_[i]->isChecked() ? 1 : 0;
    // checkedId is -1 when no radio is checked, which is stored as 0.
    copies_.randomLineScope = std::max(0, radios_->checkedId());
    QDialog::accept();
}

void AppearanceDialog::reject()
{
    ColourSchemes& state = context().colours;
    state.bg = bgButton_->colour();
    state.text = textButton_->colour();
    // alternate 1 turns alternating mode on with the pair just written.
    state.alternate = 1;
    repaint();
    QDialog::reject();
}

AppearanceDialog* openColourDialog(QWidget* parent, PageController& page, ReaderContext& context)
{
    // The snapshot is taken on every call, so a reused dialog's copies reflect settings changed
    // while it was hidden.
    const AppearanceDialog::Copies copies =
        AppearanceDialog::copiesOf(context.colours, context.settings);
    // One dialog per window, kept as the window's child between uses.
    AppearanceDialog* dialog = colourDialog(parent);
    // A new dialog fills its controls from the snapshot; a reused one gets only new copies, page
    // and context, and its controls stay as they were left.
    if (!dialog) {
        dialog = new AppearanceDialog(copies, page, context, parent);
    } else {
        dialog->setCopies(copies);
        dialog->setPage(page, context);
    }
    // raise and activateWindow also bring an already visible dialog to the front.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

AppearanceDialog* colourDialog(QWidget* parent)
{
    // Only direct children count, so a dialog owned by a nested widget is not found; a null parent
    // gives nullptr.
    return parent ? parent->findChild<AppearanceDialog*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace lumora
