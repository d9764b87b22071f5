#pragma once

#include "frame/widgets/MainWindow.h"
#include "settings/ReaderContext.h"

#include <QSize>
#include <memory>

namespace lumora::test {

// The main window over `context`, set up and shown at `size`, with no update
// check to wait for: where window tests and benchmarks start. The caller
// waits for it to be exposed as it needs.
inline std::unique_ptr<MainWindow> showReaderWindow(ReaderContext& context,
                                                    QSize size = QSize(1200, 800))
{
    auto window = std::make_unique<MainWindow>(context);
    window->setUpdateCheckWait({});
    window->initialUpdate(false);
    window->resize(size);
    window->show();
    return window;
}

} // namespace lumora::test
