#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <optional>

namespace harklog::test {

namespace detail {
template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::optional<T> *out, QEventLoop *loop, bool *done)
{
    out->emplace(co_await std::move(task));
    *done = true;
    loop->quit();
}
} // namespace detail

// Runs the event loop until `task` ends and returns its value. Unlike
// QCoro::waitFor it needs no default-constructible result (Result<T> has none).
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    QEventLoop loop;
    bool done = false;
    auto runner = detail::awaitInto(std::move(task), &out, &loop, &done);
    if (!done)
        loop.exec();
    return std::move(*out);
}

} // namespace harklog::test
