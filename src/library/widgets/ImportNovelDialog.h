#pragma once

#include "library/ImportChoice.h"
#include "library/TxtImporter.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lumora {

class ImportProgress;
class LibraryTreeModel;
class PageViewPort;
struct ReaderSettings;

// "导入小说": chooses TXT files or a folder and the chapter keyword, and
// imports into the folder selected in the library tree. Modeless; created
// once and then hidden and shown.
class ImportNovelDialog : public QDialog {
    Q_OBJECT
public:
    ImportNovelDialog(LibraryTreeModel& tree, PageViewPort& view, QWidget* parent = nullptr);
    ~ImportNovelDialog() override;

    // The tree's "导入小说" on later uses: the path field starts empty.
    void showAgain();
    // Tests script the choosers; nullptr restores the platform's.
    void setFileChooser(FileChooser* chooser);
    // The stored import options (连续空行); nullptr: the defaults, not kept.
    void setSettings(ReaderSettings* settings);

    void browse();
    void startImport();
    bool importing() const { return busy_; }

    const ImportChoice& choice() const { return choice_; }
    QLineEdit* pathEdit() const { return path_; }
    QLineEdit* keywordEdit() const { return keyword_; }
    QComboBox* sourceList() const { return source_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* importButton() const { return import_; }
    // Cancels the dialog, or during an import stops it after the page.
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* progressLabel() const { return progressLabel_; }
    // "连续空行只算一个段落", stored in the settings.
    QCheckBox* foldBlankLinesBox() const { return foldBlankLines_; }
    // "导入后净化": the books just filed are cleaned with every rule.
    QCheckBox* cleanBox() const { return clean_; }
    bool cleanAfterImport() const;

    void reject() override;

Q_SIGNALS:
    // An import ended: the books it filed (a book cut short included), why
    // it stopped early (Imported when it did not) and what went wrong.
    void imported(const lumora::ImportOutcome& outcome);

private:
    void readControls();
    void setBusy(bool busy);

    LibraryTreeModel& tree_;
    PageViewPort& view_;
    ImportChoice choice_;
    std::unique_ptr<FileChooser> platformChooser_;
    FileChooser* chooser_ = nullptr;
    QLineEdit* path_ = nullptr;
    QComboBox* source_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QCheckBox* foldBlankLines_ = nullptr;
    QCheckBox* clean_ = nullptr;
    ReaderSettings* settings_ = nullptr;
    bool busy_ = false;
    ImportProgress* running_ = nullptr; // during an import
};

} // namespace lumora
