#pragma once

#include <QPushButton>

namespace lumora {

// A push button that shows a colour and, when clicked, offers the colour
// picker; a newly picked colour is shown and reported.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(QWidget* parent = nullptr);

    int colour() const { return colour_; } // 0x00BBGGRR
    void setColour(int colour);

Q_SIGNALS:
    void colourPicked(int colour);

private:
    void pick();

    int colour_ = 0;
};

} // namespace lumora
