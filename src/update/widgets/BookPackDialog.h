#pragma once

#include "update/Download.h"
#include "update/UpdateClient.h"

#include <QDialog>
#include <QUrl>
#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumora {

class ReaderContext;

class IconListWidget;

// The book-pack dialog "书籍包": lists the packs of the list file the start-up
// check fetched, downloads the selected one with a progress line and bar and
// unpacks it into the program folder. Modeless; closing only hides it.
class BookPackDialog : public QDialog, public ProgressReceiver {
    Q_OBJECT
public:
    // Reads the update server's address from the settings file.
    explicit BookPackDialog(const ReaderContext& context, QWidget* parent = nullptr);
    ~BookPackDialog() override;

    // The frame's "书籍包" command: the first call shows the dialog and fills
    // the list from the list file; later calls show it again as it was.
    void activate();

    // "检查更新": rebuilds the list from the list file on disk.
    void onCheckUpdate();
    // "下载": opens the web page (entry 0) or fetches the selected pack.
    void onDownload();

    // Called on the download's worker thread; the update reaches the window on its own thread.
    void showProgress(const QString& text, int percent) override;

    bool isDownloading() const { return downloading_; }
    // Abandons a running download, for example when the program closes.
    void cancelDownload() { cancel_.store(true); }

    UpdateClient& client() { return client_; }
    // How web addresses are opened (the default browser unless replaced).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { openUrl_ = std::move(opener); }

    IconListWidget* listBox() const { return list_; }
    QPushButton* downloadButton() const { return download_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* closeButton() const { return close_; }
    QLabel* progressText() const { return progressText_; }
    QProgressBar* progressBar() const { return progressBar_; }

private:
    // Says what the client noted, one message each.
    void tellNotes();
    void applyProgress(const QString& text, int percent);
    void setDownloading(bool on);

    const ReaderContext& context_;
    UpdateClient client_;
    DownloadProgress callback_;
    std::atomic<bool> cancel_{false};
    bool downloading_ = false;
    bool filled_ = false;
    std::function<bool(const QUrl&)> openUrl_;

    IconListWidget* list_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
};

} // namespace lumora
