#pragma once

#include "library/BookCleanup.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumora {

// "净化预览": every change of a cleanup, one a line (chapter, line number,
// rule, what goes), each with a check box, and the rules with their counts,
// each with a check box that ticks or unticks all of its lines. "净化"
// accepts with what stays ticked.
class CleanPreviewDialog : public QDialog {
    Q_OBJECT
public:
    CleanPreviewDialog(const CleanPreview& preview, const CleanRules& rules,
                       QWidget* parent = nullptr);

    // The reader's ticks, copied into the preview.
    void applyChoices(CleanPreview& preview) const;

    QTreeWidget* rulesList() const { return rules_; }
    QTreeWidget* changesList() const { return changes_; }
    QPushButton* applyButton() const { return apply_; }
    QLabel* summaryLabel() const { return summary_; }

private:
    void ruleToggled(QTreeWidgetItem* item);
    void changeToggled(QTreeWidgetItem* item);
    void refreshRule(int rule);
    void refreshSummary();

    CleanPreview preview_;
    std::vector<QTreeWidgetItem*> ruleItems_; // by rule index; null for rules without changes
    std::vector<QTreeWidgetItem*> changeItems_;
    QTreeWidget* rules_ = nullptr;
    QTreeWidget* changes_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* apply_ = nullptr;
    bool syncing_ = false;
};

// The window's chooser: the dialog, modal.
class DialogCleanupChooser : public CleanupChooser {
public:
    explicit DialogCleanupChooser(QWidget* parent) : parent_(parent) {}
    bool choose(CleanPreview& preview, const CleanRules& rules) override;

private:
    QWidget* parent_;
};

} // namespace lumora
