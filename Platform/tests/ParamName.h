#pragma once

// Names of value-parameterised test cases. GoogleTest numbers the cases and, without a printer for the
// parameter, prints it as raw bytes; PrintedParamName names each case by its index and the letters and
// digits of the printed parameter instead ("3_0x1F"), so names are readable in --gtest_filter and stable
// from build to build. Give the row type an operator<< that names the row.
//
//   INSTANTIATE_TEST_SUITE_P(Table, ValueKinds, testing::Values(...), platform::test::PrintedParamName());

#include <cctype>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace platform::test {

// "<index>_<text's letters and digits, other runs as one _>", at most 40 characters of text.
inline std::string paramName(std::size_t index, std::string_view text) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80) {
            if (gap)
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
        if (name.size() >= 44)
            break;
    }
    return name;
}

struct PrintedParamName {
    template <class T> std::string operator()(const testing::TestParamInfo<T>& info) const {
        return paramName(info.index, testing::PrintToString(info.param));
    }
};

} // namespace platform::test
