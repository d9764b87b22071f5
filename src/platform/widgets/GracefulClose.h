#pragma once

class QWidget;

namespace lumora {

// Ends the program as the user would: open dialogs first, each rejected (the
// safe answer, as Esc gives) on its own turn of the event loop so that the
// code waiting on it resumes before the window goes; then the main window,
// whose close path saves what is open. Used when the session or `kill` asks
// the program to end.
void closeGracefully(QWidget* mainWindow);

} // namespace lumora
