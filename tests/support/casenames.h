#pragma once

// Names for the cases of value-parameterised tests. Left to itself gtest numbers the cases and
// lists each parameter as a dump of its bytes, pointers included, so the names CTest takes from
// that listing change with every build and say nothing about the case.
//
// A table's case struct starts with `const char *name` and prints as that name, so failure
// messages and --gtest_list_tests show it too:
//     friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
// and its INSTANTIATE_TEST_SUITE_P ends with quorlin::test::CaseNames().

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorlin::test {

// A label as a gtest case name, which allows only ASCII letters, digits and '_': every run of
// other characters becomes one '_', and none is left at either end ("flags after an emoji"
// gives "flags_after_an_emoji"). An identifier is returned unchanged.
inline std::string caseIdentifier(std::string_view label)
{
    std::string name;
    bool separate = false;
    for (const char c : label) {
        // Not std::isalnum: it follows the locale, which a Qt application takes from the user.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                          || (c >= '0' && c <= '9') || c == '_';
        if (!kept) {
            separate = !name.empty();
            continue;
        }
        if (separate)
            name += '_';
        separate = false;
        name += c;
    }
    return name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P. A case struct is named by its `name` field;
// any other parameter (an enum) by a caseLabel(value) declared beside its type. gtest refuses an
// empty name or one used twice in a table when the program starts.
struct CaseNames {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        if constexpr (requires { info.param.name; })
            return caseIdentifier(info.param.name);
        else
            return caseIdentifier(caseLabel(info.param));
    }
};

} // namespace quorlin::test
