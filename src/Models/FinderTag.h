// A Finder tag or label: its name and, for a coloured label, its colour.
#pragma once

#include "Models/Color.h"

#include <optional>
#include <string>
#include <unordered_set>

struct FinderTag {
    std::string name;
    std::optional<Color> color;

    FinderTag() = default;
    FinderTag(std::string name, std::optional<Color> color)
        : name(std::move(name)), color(std::move(color)) {}

    // Names equal, and both without colour or both with colours of the same text.
    bool operator==(const FinderTag& other) const = default;
};

template <> struct std::hash<FinderTag> { std::size_t operator()(const FinderTag& tag) const noexcept; };

inline size_t qHash(const FinderTag& tag, size_t seed = 0) noexcept {
    return qHashMulti(seed, std::hash<FinderTag>{}(tag));
}

using FinderTagSet = std::unordered_set<FinderTag>;
