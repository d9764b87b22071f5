#pragma once

#include "sync/BackgroundSync.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLabel;
class QToolButton;

namespace lumora {

class MainWindow;
class SyncSettingsDialog;

// The window's side of the sync: "同步" and "同步设置", the automatic syncs
// (at start, after an import, a short one at exit), and the progress line
// with "取消" in the status bar. The sync itself runs on a worker; the
// window goes on reading and editing meanwhile. Failures are said once in
// the status bar, never in a box that waits; only a certificate the reader
// has not seen yet is asked about.
class SyncControl : public QObject {
    Q_OBJECT
public:
    explicit SyncControl(MainWindow& window);
    ~SyncControl() override;

    // Tests hand in a keyring of their own; the window uses the desktop's.
    void setPasswordStore(PasswordStore* store);

    // "同步": without a server set, the settings dialog opens instead.
    void syncNow();
    // At start and after an import: only when a server is set.
    void syncAutomatically();
    // "同步设置".
    void openSettings();
    // The close: a running sync, or a last one, gets at most `budget`; then
    // it is cancelled, which leaves both sides whole.
    void finishAtExit(std::chrono::milliseconds budget);

    bool isRunning() const { return worker_.isRunning(); }
    QLabel* progressLine() const { return line_; }
    QToolButton* cancelButton() const { return cancel_; }
    SyncSettingsDialog* settingsDialog() const { return dialog_; }
    // The last failure said in the status bar, empty after a sync that agreed.
    QString lastProblem() const { return lastProblem_; }
    const SyncReport& lastReport() const { return lastReport_; }

Q_SIGNALS:
    void syncFinished(bool agreed);

private:
    bool start(bool manual);
    void showProgress(const QString& text);
    void onFinished(const BackgroundSyncResult& result);
    void tellProblem(const QString& text);
    bool askAboutCertificate(const QByteArray& pem);

    MainWindow& window_;
    BackgroundSync worker_;
    std::unique_ptr<PasswordStore> keyring_;
    PasswordStore* store_ = nullptr;
    QLabel* line_ = nullptr;
    QToolButton* cancel_ = nullptr;
    SyncSettingsDialog* dialog_ = nullptr;
    QString lastProblem_;
    SyncReport lastReport_;
    QString refusedFingerprint_;
    bool manual_ = false;
    bool again_ = false; // asked for while one ran
    bool closing_ = false;
};

} // namespace lumora
