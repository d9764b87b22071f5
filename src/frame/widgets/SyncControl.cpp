/*
 * Starts and watches the background sync for the main window and reports its outcome in the status
 * bar. start writes the open page, chapter place, places and bookmarks to disk before handing the
 * settings and password store to BackgroundSync. A request while a sync runs only sets again_, and
 * onFinished starts one more when the current one ends. onFinished sorts the result into agreed,
 * an unknown certificate the reader may accept and retry, a missing password, a cancellation, or a
 * failure said once. closing_, set by finishAtExit, silences results and the syncs that imports
 * trigger.
 */
#include "frame/widgets/SyncControl.h"

#include "frame/ChapterSwitcher.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "library/Bookmarks.h"
#include "library/ReadingPlaces.h"
#include "platform/Messages.h"
#include "settings/ReaderContext.h"
#include "sync/widgets/SyncSettingsDialog.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace lumora {

// The control owns its keyring_; store_ points at it until setPasswordStore hands in another.
SyncControl::SyncControl(MainWindow& window)
    : QObject(&window), window_(window), keyring_(std::make_unique<KeychainPasswordStore>()),
      store_(keyring_.get())
{
    line_ = new QLabel(&window_);
    line_->setObjectName(QStringLiteral("syncProgress"));
    cancel_ = new QToolButton(&window_);
    cancel_->setText(QStringLiteral("取消"));
    cancel_->setObjectName(QStringLiteral("syncCancel"));
    // The progress line and cancel button stay in the status bar, hidden until a sync starts.
    window_.statusBar()->addPermanentWidget(line_);
    window_.statusBar()->addPermanentWidget(cancel_);
    line_->hide();
    cancel_->hide();
    // Cancel only asks the worker; the outcome still arrives through finished.
    connect(cancel_, &QToolButton::clicked, this, [this] { worker_.cancel(); });
    connect(&worker_, &BackgroundSync::progress, this,
            [this](const QString& text) { showProgress(text); });
    connect(&worker_, &BackgroundSync::finished, this, &SyncControl::onFinished);
    // An import's books go out once it has ended: filed, a book cut short
    // settled, 净化 done.
    connect(window_.libraryCommands(), &LibraryCommands::booksImported, this, [this] {
        if (!closing_)
            syncAutomatically();
    });
}

SyncControl::~SyncControl()
{
    worker_.cancel();
}

void SyncControl::setPasswordStore(PasswordStore* store)
{
    // Null goes back to the control's own keyring.
    store_ = store ? store : keyring_.get();
}

void SyncControl::syncNow()
{
    // With no server set, the settings dialog opens instead of a sync.
    if (!SyncSettings::load(window_.context().appDir()).isSet()) {
        openSettings();
        return;
    }
    start(true);
}

void SyncControl::syncAutomatically()
{
    if (SyncSettings::load(window_.context().appDir()).isSet())
        start(false);
}

bool SyncControl::start(bool manual)
{
    // A sync asked for while one runs is queued as again_ and started from onFinished.
    if (worker_.isRunning()) {
        again_ = true;
        return false;
    }
    // What the window holds goes to disk first, so the sync sees it and the
    // window does not later write over what the sync brought.
    window_.saveOpenPage();
    window_.chapters().keepPlace();
    window_.places().save();
    window_.bookmarks().save();
    manual_ = manual;
    const SyncSettings settings = SyncSettings::load(window_.context().appDir());
    // When the worker refuses to start, no progress line is shown.
    if (!worker_.start(window_.context().appDir(), settings, *store_))
        return false;
    showProgress(QStringLiteral("同步中…"));
    return true;
}

void SyncControl::showProgress(const QString& text)
{
    line_->setText(text);
    line_->show();
    cancel_->show();
}

void SyncControl::tellProblem(const QString& text)
{
    // Said once: an automatic sync that fails the same way again stays quiet.
    if (text != lastProblem_ || manual_)
        window_.statusBar()->showMessage(text);
    lastProblem_ = text;
}

bool SyncControl::askAboutCertificate(const QByteArray& pem)
{
    const QString fingerprint = WebDavClient::certificateFingerprint(pem);
    // Without a fingerprint nothing is asked; a fingerprint once refused is not asked about again
    // by automatic syncs, but a manual sync asks again.
    if (fingerprint.isEmpty() || (fingerprint == refusedFingerprint_ && !manual_))
        return false;
    const MessageAnswer answer = showMessage(
        QStringLiteral(
            "同步服务器的证书不是由系统信任的机构签发的。\n\n证书的 SHA-256 指纹：\n%1\n\n"
            "请与服务器上的证书核对。信任这个证书并同步吗？")
            .arg(fingerprint),
        MessageButtons::YesNo, MessageIcon::Question);
    if (answer != MessageAnswer::Yes) {
        refusedFingerprint_ = fingerprint;
        return false;
    }
    // The accepted certificate is stored in the settings; the retry only happens when that save
    // succeeds.
    SyncSettings settings = SyncSettings::load(window_.context().appDir());
    settings.acceptedCertificate = pem;
    return settings.save(window_.context().appDir());
}

void SyncControl::onFinished(const BackgroundSyncResult& result)
{
    line_->hide();
    cancel_->hide();
    const SyncReport& report = result.report;
    lastReport_ = report;
    // During exit the report is kept but nothing is shown and nothing is retried.
    if (closing_)
        return;
    if (report.agreed) {
        lastProblem_.clear();
        if (!report.conflictCopies.isEmpty()) {
            window_.statusBar()->showMessage(
                QStringLiteral(
                    "同步完成：%1 处在两台电脑上都改过，另一边的版本另存为“（冲突副本）”")
                    .arg(report.conflictCopies.size()));
        } else {
            window_.statusBar()->showMessage(QStringLiteral("同步完成"), 5000);
        }
        // The library is reloaded only when the sync changed files on this side.
        if (report.changedHere())
            window_.reloadLibraryAfterSync();
    } else if (!result.serverCertificate.isEmpty()) {
        if (askAboutCertificate(result.serverCertificate)) {
            // The failed attempt is reported as not agreed, then retried as a manual sync so any
            // further problem is shown.
            Q_EMIT syncFinished(false);
            start(true);
            return;
        }
        tellProblem(QStringLiteral("同步已停止：%1").arg(report.message));
    } else if (result.noPassword && manual_) {
        tellProblem(report.message);
        openSettings();
    } else if (report.error == DavError::Cancelled) {
        window_.statusBar()->showMessage(QStringLiteral("同步已取消"), 5000);
    } else {
        tellProblem(QStringLiteral("同步失败：%1。可以照常阅读，稍后再同步。").arg(report.message));
    }
    Q_EMIT syncFinished(report.agreed);
    if (again_) {
        again_ = false;
        start(manual_);
    }
}

void SyncControl::openSettings()
{
    // Made afresh, so that it shows what is stored now.
    if (dialog_)
        dialog_->deleteLater();
    dialog_ = new SyncSettingsDialog(window_.context().appDir(), *store_, &window_);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void SyncControl::finishAtExit(std::chrono::milliseconds budget)
{
    closing_ = true;
    // When no sync runs and a server is set, a last sync is started straight on the worker.
    if (!worker_.isRunning() && SyncSettings::load(window_.context().appDir()).isSet()) {
        const SyncSettings settings = SyncSettings::load(window_.context().appDir());
        worker_.start(window_.context().appDir(), settings, *store_);
    }
    // The sync gets the budget; past it, it is cancelled and given two more seconds to stop.
    if (!worker_.waitFor(budget)) {
        worker_.cancel();
        worker_.waitFor(std::chrono::seconds(2));
    }
}

} // namespace lumora
