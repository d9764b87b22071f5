#pragma once

#include <QDialog>

class QLineEdit;

namespace lumora {

// "配色方案命名": asks for the name of a new colour scheme.
class SchemeNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit SchemeNameDialog(QWidget* parent = nullptr);

    QString name() const;
    QLineEdit* nameEdit() const { return edit_; }

private:
    QLineEdit* edit_;
};

} // namespace lumora
