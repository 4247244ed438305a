#pragma once

#include <QString>

#include <concepts>
#include <optional>
#include <utility>
#include <variant>

namespace harklog {

// The one error type of the program. `message` is fixed Japanese, ready to show,
// and never holds a URL, a token, a secret's path or prompt text.
struct Error {
    QString domain;
    int code = 1;
    QString message;

    bool operator==(const Error &) const = default;
};

namespace domains {
inline const QString quorvix = QStringLiteral("Quorvix");
inline const QString whisper = QStringLiteral("Whisper");
inline const QString outbound = QStringLiteral("Outbound");
inline const QString tap = QStringLiteral("tap");
}

// A value or an error. Small on purpose: `ok()`, `value()`, `error()`.
template <typename T>
class [[nodiscard]] Result {
public:
    // Holds a default value, as std::expected does (QCoro::waitFor needs it).
    Result() requires std::default_initializable<T> : m_state(std::in_place_index<0>) {}
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const Error &error() const { return std::get<1>(m_state); }

    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

} // namespace harklog
