// Small helpers on standard and Qt containers.
#pragma once

// Whether the map (std::map, std::unordered_map, QMap, QHash) holds the key.
template <typename Map, typename Key> bool contains(const Map& map, const Key& key) {
    return map.contains(key);
}
