#pragma once

#include <QString>

#include <exception>
#include <utility>
#include <variant>

namespace quorlin {

// Base of every error the interface can show: a Korean description for a toast or alert.
// Thrown only inside DatabaseQueue::write (where the rollback needs it) and caught at every
// slot, task and thread boundary; everywhere else failures travel as Result values.
class QuorlinError : public std::exception {
public:
    ~QuorlinError() override = default;
    virtual QString description() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The failing side of a Result, made by fail(); converts into any Result<T, E>.
template <typename E>
struct Failure {
    E error;
};

template <typename E>
Failure<std::decay_t<E>> fail(E &&error)
{
    return {std::forward<E>(error)};
}

// A value or an error, in the style of leveldb's Status: check ok() before value().
template <typename T, typename E>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    template <typename E2>
    Result(Failure<E2> failure) : m_state(std::in_place_index<1>, E(std::move(failure.error)))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    const T *operator->() const { return &std::get<0>(m_state); }
    const T &operator*() const & { return std::get<0>(m_state); }

    // Only valid when !ok().
    const E &error() const { return std::get<1>(m_state); }

    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, E> m_state;
};

// Success without a value: a default-constructed Result<void, E> is success.
template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <typename E2>
    Result(Failure<E2> failure) : m_error(E(std::move(failure.error))), m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const E &error() const { return m_error; }

private:
    E m_error{};
    bool m_failed = false;
};

} // namespace quorlin
