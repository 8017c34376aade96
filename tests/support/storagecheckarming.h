#pragma once

#include <QObject>

#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace quorlin::test {

// Arms the GUI thread's storage check the way the program does, once a window is up: each case
// from the first window (a widget shown as a top-level window) it shows; every case starts
// disarmed. For the fixtures of the window tests, once the application is made; a second call
// does nothing.
void armStorageCheckWithFirstWindow();

// Runs fn on a thread of its own and returns its result: for a test's own reads and writes of the
// database (preparing rows, checking what was stored) made while its windows are up, which the
// armed check would take for the program's.
template <typename F>
auto besideTheWindows(F &&fn)
{
    using Value = decltype(fn());
    if constexpr (std::is_void_v<Value>) {
        std::thread worker([&fn] { fn(); });
        worker.join();
    } else {
        std::optional<Value> value;
        std::thread worker([&fn, &value] { value.emplace(fn()); });
        worker.join();
        return std::move(*value);
    }
}

} // namespace quorlin::test
