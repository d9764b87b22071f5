#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace lumora {

// What a step that can fail gives back: a value, or why it failed in the
// reader's words. The step says nothing itself; its caller decides whether
// and how the reader hears of it (a message, a line of a tool's output, a
// question, or nothing at all in a background search).
template <typename T> class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result failure(QString why)
    {
        Result failed;
        failed.why_ = std::move(why);
        return failed;
    }

    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    T value_or(T other) const { return value_ ? *value_ : std::move(other); }
    // Empty when it worked.
    const QString& why() const { return why_; }
    // Worked, and gave this.
    friend bool operator==(const Result& result, const T& value)
    {
        return result.value_ && *result.value_ == value;
    }

private:
    Result() = default;
    std::optional<T> value_;
    QString why_;
};

// A step with nothing to give back: done, or why not.
class Status {
public:
    Status() = default;
    static Status failure(QString why)
    {
        Status failed;
        failed.failed_ = true;
        failed.why_ = std::move(why);
        return failed;
    }
    explicit operator bool() const { return !failed_; }
    const QString& why() const { return why_; }

private:
    bool failed_ = false;
    QString why_;
};

} // namespace lumora
