#pragma once

#include "sync/SyncSettings.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace lumora {

// "同步设置": the server's address, the user and the password. The address
// and user go to preSet.ini, the password to the desktop keyring (left
// empty, the stored one stays). A setting that cannot be kept is said in
// the dialog, which stays open.
class SyncSettingsDialog : public QDialog {
    Q_OBJECT
public:
    SyncSettingsDialog(QString appDir, PasswordStore& store, QWidget* parent = nullptr);

    QLineEdit* serverField() const { return server_; }
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QLabel* problemLabel() const { return problem_; }

    void accept() override;

private:
    QString appDir_;
    PasswordStore& store_;
    SyncSettings settings_;
    QLineEdit* server_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* problem_ = nullptr;
};

} // namespace lumora
