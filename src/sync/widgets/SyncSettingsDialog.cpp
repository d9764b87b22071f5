/*
 * Edits the sync server address, user name and password, and keeps them on accept. The constructor
 * loads SyncSettings from the app folder and fills the address and user fields from them; the
 * password field always starts empty. accept() checks the address, updates the loaded settings,
 * writes a typed password to the PasswordStore, and only then saves the settings. Any step that
 * fails shows its message in the problem label and returns without closing, so the reader can
 * correct the input and try again.
 */
#include "sync/widgets/SyncSettingsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

// settings_ is loaded from appDir_, which works because the header declares appDir_ before
// settings_, so it is already set here.
SyncSettingsDialog::SyncSettingsDialog(QString appDir, PasswordStore& store, QWidget* parent)
    : QDialog(parent), appDir_(std::move(appDir)), store_(store),
      settings_(SyncSettings::load(appDir_))
{
    setWindowTitle(QStringLiteral("同步设置"));
    server_ = new QLineEdit(settings_.server, this);
    server_->setPlaceholderText(
        QStringLiteral("https://example.com/remote.php/dav/files/用户/Lumora/"));
    user_ = new QLineEdit(settings_.user, this);
    // The stored password is never read back into the dialog, so an empty field means "keep the
    // stored one".
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("不改动请留空"));
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    // Shown only by accept() when a setting cannot be kept.
    problem_->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("服务器地址："), server_);
    form->addRow(QStringLiteral("用户名："), user_);
    form->addRow(QStringLiteral("密码："), password_);
    auto* note = new QLabel(QStringLiteral("密码保存在系统的钥匙环中，不写入设置文件。"), this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    server_->setFocus();
}

void SyncSettingsDialog::accept()
{
    // Every caller returns right after this, so the dialog stays open with the message visible.
    const auto problem = [this](const QString& text) {
        problem_->setText(text);
        problem_->show();
    };
    const QString server = server_->text().trimmed();
    // An empty address is allowed and saved as empty; only a non-empty one has to pass the check.
    if (!server.isEmpty() && !isUsableServerAddress(server)) {
        problem(QStringLiteral("服务器地址应以 http:// 或 https:// 开头，例如 "
                               "https://example.com/dav/"));
        return;
    }
    if (server != settings_.server.trimmed())
        settings_.acceptedCertificate.clear(); // accepted for the old server only
    settings_.server = server;
    settings_.user = user_->text().trimmed();
    // An empty field skips the keyring entirely; passwordKey() is taken after server and user were
    // updated above.
    if (!password_->text().isEmpty() &&
        !store_.writePassword(settings_.passwordKey(), password_->text())) {
        problem(QStringLiteral("无法把密码存入系统钥匙环：%1").arg(store_.lastError()));
        return;
    }
    if (!settings_.save(appDir_)) {
        problem(QStringLiteral("无法保存同步设置（control/preSet.ini）"));
        return;
    }
    // The typed password does not stay in the widget once the dialog closes.
    password_->clear();
    QDialog::accept();
}

} // namespace lumora
