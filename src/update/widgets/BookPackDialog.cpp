/*
 * Builds and runs the book-pack dialog. The constructor points the UpdateClient at the program
 * folder and the server named in the settings file, and connects the client's progress and cancel
 * flag to the dialog. It then lays out a header, the icon list, a progress line and bar, and three
 * buttons. activate fills the list once through onCheckUpdate, which puts the web-disk entry on
 * row 0 and the packs after it. onDownload turns the selected row back into a pack index and
 * brackets the download with setDownloading. Progress from other threads is queued by
 * showProgress, and the client's notes are shown as messages after each load or download.
 */
#include "update/widgets/BookPackDialog.h"

#include "platform/Messages.h"
#include "settings/PresetKey.h"
#include "settings/ReaderContext.h"
#include "update/widgets/IconListWidget.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace lumora {

namespace {
// Used both for the list's icon slots and for the view's icon size, so the delegate's text column
// starts at the same offset on every row.
constexpr int kEntryIconSize = 32;
}

// The progress callback is bound to this dialog from the start; web addresses go to the desktop's
// default handler until setUrlOpener replaces openUrl_.
BookPackDialog::BookPackDialog(const ReaderContext& context, QWidget* parent)
    : QDialog(parent), context_(context), callback_(this),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setWindowTitle(QStringLiteral("书籍包"));
    setModal(false);

    // The client works in the program folder and takes its server from the settings file there;
    // its downloads report through callback_ and watch cancel_, which cancelDownload and the
    // destructor set.
    client_.useProgramFolder(context.appDir());
    client_.useServer(readUpdateServer(context.appDir()));
    client_.progress = &callback_;
    client_.downloadOptions.cancel = &cancel_;

    auto* decoration = new QLabel(this);
    decoration->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    auto* motto = new QLabel(
        QStringLiteral(
            "古之成书不易，存书愈难。\n愿遗落之书皆可再现，愿集合众网友之力搜罗大千书籍"),
        this);
    auto* top = new QHBoxLayout;
    top->addWidget(decoration);
    top->addWidget(motto, 1);

    list_ = new IconListWidget(this);
    const QIcon entryIcon = style()->standardIcon(QStyle::SP_DirLinkIcon);
    // Both slots hold the same icon: slot 0 is used by the web-disk row and slot 1 by every pack
    // row, as onCheckUpdate adds them.
    list_->setIconList({entryIcon, entryIcon}, kEntryIconSize);
    list_->setIconSize(QSize(kEntryIconSize, kEntryIconSize));

    progressText_ = new QLabel(QStringLiteral("更新进度条："), this);
    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);

    download_ = new QPushButton(QStringLiteral("下载"), this);
    check_ = new QPushButton(QStringLiteral("检查更新"), this);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    // Push buttons in a QDialog are auto-default, so Enter would press one; turning that off keeps
    // Enter from starting a download or a check.
    download_->setAutoDefault(false);
    check_->setAutoDefault(false);
    close_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(download_);
    buttons->addWidget(check_);
    buttons->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(progressText_);
    layout->addWidget(progressBar_);
    layout->addLayout(buttons);
    resize(420, 360);

    connect(download_, &QPushButton::clicked, this, &BookPackDialog::onDownload);
    connect(check_, &QPushButton::clicked, this, &BookPackDialog::onCheckUpdate);
    // Close only hides, so the list, the client and any running download outlive the window being
    // shut.
    connect(close_, &QPushButton::clicked, this, &QDialog::hide);
}

BookPackDialog::~BookPackDialog()
{
    // Detaches the dialog from the progress callback and raises the flag the client's download
    // options point to, before the members are destroyed.
    callback_.setReceiver(nullptr);
    cancel_.store(true);
}

void BookPackDialog::activate()
{
    show();
    raise();
    activateWindow();
    // Only the first activate fills the list; later ones show it as it was left, including after a
    // manual check.
    if (!filled_) {
        filled_ = true;
        onCheckUpdate();
    }
}

void BookPackDialog::onCheckUpdate()
{
    // A check during a download is ignored, which matches the check button being disabled then.
    if (downloading_)
        return;
    list_->clear();
    callback_.setReceiver(this);
    // The progress path is bound again on each check, because client() lets other code change
    // client_.progress.
    client_.progress = &callback_;
    // Without a server nothing could be fetched; without a list nothing is
    // offered, not even the web page it would name.
    if (client_.packBaseUrl.isEmpty()) {
        const PresetKey& server = presetKeyOf(&ReaderSettings::updateServer);
        showMessage(
            QStringLiteral("没有设置更新服务器，无法获取书包。\n请在 %1 的 [%2] 一节中设置 %3。")
                .arg(settingsFilePath(QString()), server.section, server.key),
            MessageButtons::Ok, MessageIcon::Information);
        return;
    }
    // The start-up check refused the server's list: what is offered below
    // is the list of an earlier start, if any.
    if (context_.updateListTooLarge.load())
        showMessage(UpdateClient::listTooLargeMessage(client_.listUrl, true), MessageButtons::Ok,
                    MessageIcon::Warning);
    // Notes are shown whether the load succeeded or not, so a failed load still gives the client's
    // reasons; on failure the list stays empty.
    const bool loaded = client_.loadPackList();
    tellNotes();
    if (!loaded)
        return;
    // Row 0 is always the web-disk entry (icon 0), and pack i goes to row i+1 (icon 1); onDownload
    // depends on this one-row offset.
    list_->addString(QStringLiteral("从网盘进行下载"), 0);
    for (const QString& name : client_.packNames)
        list_->addString(name, 1);
}

void BookPackDialog::onDownload()
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        showMessage(QStringLiteral("请先在列表中选中要下载的一项。"), MessageButtons::Ok,
                    MessageIcon::Critical);
        return;
    }
    // The list allows a single selection, so the first selected item is the only one.
    const int index = list_->row(selected.first());
    if (index == 0) {
        const QString& url = client_.diskUrl;
        if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
            url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            openUrl_(QUrl(url));
        return;
    }
    // One download at a time, so no two downloads write to one path.
    if (downloading_)
        return;
    // The flag and the disabled buttons last only for the downloadPack call; row 3, for example,
    // fetches pack index 2.
    setDownloading(true);
    client_.downloadPack(index - 1);
    setDownloading(false);
    tellNotes();
}

void BookPackDialog::tellNotes()
{
    for (const UpdateNote& note : client_.takeNotes())
        showMessage(note.text, MessageButtons::Ok, note.icon);
}

void BookPackDialog::showProgress(const QString& text, int percent)
{
    // On the dialog's own thread the widgets are set at once; a call from any other thread must
    // not touch them directly.
    if (QThread::currentThread() == thread()) {
        applyProgress(text, percent);
        return;
    }
    // Queued to the dialog's thread, which keeps handling events during a
    // download; dropped if the dialog is gone by then.
    QMetaObject::invokeMethod(
        this, [this, text, percent] { applyProgress(text, percent); }, Qt::QueuedConnection);
}

void BookPackDialog::applyProgress(const QString& text, int percent)
{
    // The bar's range is 0–100, so a percent outside it leaves the bar as it was.
    progressText_->setText(text);
    progressBar_->setValue(percent);
}

void BookPackDialog::setDownloading(bool on)
{
    downloading_ = on;
    // Starting clears the cancel flag so a cancel left from an earlier run does not stop the new
    // download; ending leaves the flag alone. Close stays enabled throughout.
    if (on)
        cancel_.store(false);
    download_->setEnabled(!on);
    check_->setEnabled(!on);
}

} // namespace lumora
