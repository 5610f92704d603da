#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <utility>

namespace zavod::test {

template <typename T> std::string describe(const T& value)
{
    if constexpr (std::is_convertible_v<T, QString>) {
        return QString(value).toStdString();
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

// Checks `fn(input) == expected` for every row of a table of (input, expected) pairs, naming
// the input of a row that fails.
template <typename F, typename In, typename Out, std::size_t N>
void expectEach(F&& fn, const std::pair<In, Out> (&cases)[N])
{
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(fn(input), expected) << "input: " << describe(input);
    }
}

} // namespace zavod::test
