// JSON documents nested to a chosen depth, for the loaders' depth limit.
#pragma once

// Documents nested to a chosen depth, for the loaders' depth limit.

#include <cstddef>
#include <string>

namespace quorvale::testing {

// `depth` arrays, each holding the next: "[[[…]]]".
inline std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// `depth` objects, each holding the next under "a": {"a":{"a":{}}}.
inline std::string nestedObjects(std::size_t depth) {
    std::string text;
    text.reserve(depth * 6);
    for (std::size_t i = 1; i < depth; ++i) text += "{\"a\":";
    text += "{}";
    text.append(depth - 1, '}');
    return text;
}

// Far past any limit, and deep enough that a recursive walk, copy or
// destructor over the built value runs out of stack.
inline constexpr std::size_t crashingDepth = 100'000;

}  // namespace quorvale::testing
