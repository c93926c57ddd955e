// Tag hashing.
#include "Models/FinderTag.h"

std::size_t std::hash<FinderTag>::operator()(const FinderTag& tag) const noexcept {
    // The name, then a marker for "no colour" or the marker for "colour" followed by its text.
    std::size_t h = std::hash<std::string>{}(tag.name);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    if (tag.color) {
        mix(1);
        mix(std::hash<std::string>{}(tag.color->hex));
    } else {
        mix(0);
    }
    return h;
}
