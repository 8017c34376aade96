#pragma once

namespace fixture::app {

class Declared;

template <typename T>
class Boxed {
    T value;
};

class [[nodiscard]] Marked {
};

class RealThing final : public Base {
public:
    struct Setup {
        int size = 0;
    };
    enum class Mode { quiet, loud };
    void start();
};

using Alias = RealThing;

} // namespace fixture::app
