#pragma once

#include <initializer_list>

class QDialog;
class QDialogButtonBox;
class QLineEdit;

namespace lumora {

// "确定" and "取消" wired to the dialog's accept() and reject(); "确定" is the
// default button. The caller places the box in its layout.
QDialogButtonBox* okCancelButtons(QDialog* dialog);

struct IntegerField {
    QLineEdit* edit;
    int lo;
    int hi;
};

// Checks the fields in order; at the first whose text is not an integer in
// its bounds, says why, gives it the focus and returns false.
bool fieldsValid(std::initializer_list<IntegerField> fields);

} // namespace lumora
