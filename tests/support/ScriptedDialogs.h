#pragma once

#include "appearance/widgets/DialogServices.h"

#include <QDialog>
#include <deque>
#include <functional>

namespace lumora::test {

// Answers the colour picker from a script (cancel when it runs dry) and
// remembers the colour each pick started from. Installs itself for its
// lifetime.
class ScriptedColourPicker final : public ColourPicker {
public:
    ScriptedColourPicker() : previous_(setColourPicker(this)) {}
    ~ScriptedColourPicker() override { setColourPicker(previous_); }
    std::optional<int> pick(QWidget*, int current) override
    {
        shown.push_back(current);
        if (answers.empty())
            return std::nullopt;
        const std::optional<int> a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<int>> answers;
    std::vector<int> shown;

private:
    ColourPicker* previous_;
};

// Answers the folder browser from a script (cancel when it runs dry).
class ScriptedFolderBrowser final : public FolderBrowser {
public:
    ScriptedFolderBrowser() : previous_(setFolderBrowser(this)) {}
    ~ScriptedFolderBrowser() override { setFolderBrowser(previous_); }
    std::optional<QString> browse(QWidget*) override
    {
        ++calls;
        if (answers.empty())
            return std::nullopt;
        const std::optional<QString> a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<QString>> answers;
    int calls = 0;

private:
    FolderBrowser* previous_;
};

// Runs modal dialogs without exec(): each script step gets the dialog, fills
// its fields and returns true for "确定" (accept()) or false for "取消". A
// dialog with no step left is cancelled. Installs itself for its lifetime.
class ScriptedModals {
public:
    using Step = std::function<bool(QDialog&)>;
    ScriptedModals()
    {
        previous_ = setModalRunner([this](QDialog& dialog) {
            ++runs;
            if (steps.empty()) {
                dialog.reject();
                return int(QDialog::Rejected);
            }
            Step step = std::move(steps.front());
            steps.pop_front();
            if (step(dialog))
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
    }
    ~ScriptedModals() { setModalRunner(std::move(previous_)); }
    ScriptedModals(const ScriptedModals&) = delete;
    ScriptedModals& operator=(const ScriptedModals&) = delete;

    std::deque<Step> steps;
    int runs = 0;

private:
    ModalRunner previous_;
};

} // namespace lumora::test
