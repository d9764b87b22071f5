/*
 * Shows a clean preview as two checkable lists, the rules that found something with their counts
 * and every single change, and keeps them in step. Ticking a rule row ticks or unticks all its
 * changes in preview_; ticking a change row recomputes its rule row as checked, unchecked or
 * partly checked. syncing_ stops the dialog's own check-state updates from re-entering these
 * handlers. The summary line counts the ticked changes, and 净化 is enabled only while at least one
 * is ticked. DialogCleanupChooser runs the dialog modally and copies the ticks back only when it
 * is accepted.
 */
#include "library/widgets/CleanPreviewDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Column 0 of every row keeps an index: for a rule row its place in rules.rules(), for a change
// row its place in preview_.changes. A toggled row therefore finds its data without a search.
constexpr int IndexRole = Qt::UserRole;

Qt::CheckState stateOf(bool ticked)
{
    return ticked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

CleanPreviewDialog::CleanPreviewDialog(const CleanPreview& preview, const CleanRules& rules,
                                       QWidget* parent)
    : QDialog(parent), preview_(preview)
{
    setWindowTitle(QStringLiteral("净化预览"));
    const QString source =
        rules.source().isEmpty()
            ? QStringLiteral("默认规则")
            : QStringLiteral("规则文件 %1").arg(QDir::toNativeSeparators(rules.source()));
    auto* intro = new QLabel(QStringLiteral("按%1找到下面这些改动。去掉勾选的行或规则不会改动；"
                                            "改过的可以用“撤销净化”原样恢复。")
                                 .arg(source),
                             this);
    intro->setWordWrap(true);
    // Rules the reader wrote wrong are named, so they can be mended.
    QLabel* mistakes = nullptr;
    if (!rules.errors().empty()) {
        mistakes = new QLabel(rules.errorSummary(), this);
        mistakes->setWordWrap(true);
    }

    rules_ = new QTreeWidget(this);
    rules_->setHeaderLabels({QStringLiteral("规则"), QStringLiteral("处数")});
    rules_->setRootIsDecorated(false);
    // A rule with no changes gets no row, but ruleItems_ keeps a nullptr in its slot so it stays
    // indexed by rule number. refreshRule skips those slots.
    const std::vector<int> counts = preview_.countPerRule(rules.rules().size());
    ruleItems_.assign(rules.rules().size(), nullptr);
    for (size_t r = 0; r < rules.rules().size(); ++r) {
        if (counts[r] == 0)
            continue;
        auto* item =
            new QTreeWidgetItem(rules_, {rules.rules()[r].label(), QString::number(counts[r])});
        item->setData(0, IndexRole, int(r));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setToolTip(0, QStringLiteral("规则文件第 %1 行").arg(rules.rules()[r].fileLine));
        ruleItems_[r] = item;
    }

    changes_ = new QTreeWidget(this);
    changes_->setHeaderLabels({QStringLiteral("章节"), QStringLiteral("行"), QStringLiteral("删去"),
                               QStringLiteral("规则")});
    changes_->setRootIsDecorated(false);
    changes_->setUniformRowHeights(true);
    for (size_t i = 0; i < preview_.changes.size(); ++i) {
        const CleanChange& c = preview_.changes[i];
        // A change that removes the whole line shows that line after "整行：". The paragraph is shown
        // counted from 1, so paragraph 0 shows as 1.
        const QString goes = c.wholeLine ? QStringLiteral("整行：") + c.line : c.removedText();
        auto* item = new QTreeWidgetItem(changes_, {preview_.pages[size_t(c.page)].chapter,
                                                    QString::number(c.paragraph + 1), goes,
                                                    rules.rules()[size_t(c.rule)].label()});
        item->setData(0, IndexRole, int(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, stateOf(c.ticked));
        // The removed text can be short, so hovering it shows the full source line.
        item->setToolTip(2, c.line);
        changeItems_.push_back(item);
    }
    // A rule's check state is never stored; it is derived from its changes' ticks, so it is filled
    // in only once every change row exists.
    for (size_t r = 0; r < ruleItems_.size(); ++r)
        refreshRule(int(r));
    changes_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    rules_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    summary_ = new QLabel(this);
    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(QStringLiteral("净化"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    apply_->setDefault(true);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(rules_);
    split->addWidget(changes_);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    if (mistakes)
        layout->addWidget(mistakes);
    layout->addWidget(split, 1);
    layout->addWidget(summary_);
    layout->addWidget(buttons);
    resize(820, 560);

    // These are connected after every row is filled, so the setCheckState calls above raise no
    // toggles.
    connect(rules_, &QTreeWidget::itemChanged, this, &CleanPreviewDialog::ruleToggled);
    connect(changes_, &QTreeWidget::itemChanged, this, &CleanPreviewDialog::changeToggled);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refreshSummary();
    // The reader goes through the lines first.
    changes_->setFocus();
    if (changes_->topLevelItemCount() > 0)
        changes_->setCurrentItem(changes_->topLevelItem(0));
}

void CleanPreviewDialog::applyChoices(CleanPreview& preview) const
{
    // Only the indices both previews hold are copied, so a preview of another length is not read
    // past its end.
    for (size_t i = 0; i < preview.changes.size() && i < preview_.changes.size(); ++i)
        preview.changes[i].ticked = preview_.changes[i].ticked;
}

void CleanPreviewDialog::ruleToggled(QTreeWidgetItem* item)
{
    if (syncing_ || !item)
        return;
    const int rule = item->data(0, IndexRole).toInt();
    const Qt::CheckState state = item->checkState(0);
    // A partial state carries no choice of its own, so nothing is ticked from it.
    if (state == Qt::PartiallyChecked)
        return;
    // tickRule changes preview_, and then each change row of that rule is set from its c.ticked as
    // it now stands.
    preview_.tickRule(rule, state == Qt::Checked);
    // Without the flag, each row update would call changeToggled, which recomputes the rule row
    // mid-loop.
    syncing_ = true;
    for (QTreeWidgetItem* change : changeItems_) {
        const CleanChange& c = preview_.changes[size_t(change->data(0, IndexRole).toInt())];
        if (c.rule == rule)
            change->setCheckState(0, stateOf(c.ticked));
    }
    syncing_ = false;
    refreshSummary();
}

void CleanPreviewDialog::changeToggled(QTreeWidgetItem* item)
{
    if (syncing_ || !item)
        return;
    CleanChange& c = preview_.changes[size_t(item->data(0, IndexRole).toInt())];
    c.ticked = item->checkState(0) == Qt::Checked;
    // The rule row follows the change: for example, unticking 1 of its 3 changes leaves it partly
    // checked.
    refreshRule(c.rule);
    refreshSummary();
}

void CleanPreviewDialog::refreshRule(int rule)
{
    QTreeWidgetItem* item = ruleItems_[size_t(rule)];
    if (!item)
        return;
    int ticked = 0;
    int all = 0;
    for (const CleanChange& c : preview_.changes) {
        if (c.rule == rule) {
            ++all;
            ticked += c.ticked;
        }
    }
    syncing_ = true;
    // With 4 changes: 0 ticked gives Unchecked, 4 gives Checked, and 1 to 3 give PartiallyChecked.
    item->setCheckState(0, ticked == 0     ? Qt::Unchecked
                           : ticked == all ? Qt::Checked
                                           : Qt::PartiallyChecked);
    syncing_ = false;
}

void CleanPreviewDialog::refreshSummary()
{
    const int ticked = preview_.tickedCount();
    summary_->setText(
        QStringLiteral("共 %1 处，勾选了 %2 处").arg(preview_.changes.size()).arg(ticked));
    apply_->setEnabled(ticked > 0);
}

bool DialogCleanupChooser::choose(CleanPreview& preview, const CleanRules& rules)
{
    CleanPreviewDialog dialog(preview, rules, parent_);
    // When the dialog is cancelled or closed, the caller's preview keeps its ticks and false is
    // returned.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.applyChoices(preview);
    return true;
}

} // namespace lumora
