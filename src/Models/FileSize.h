// The size of an item: the bytes it holds and the bytes it occupies on disk.
#pragma once

#include <QMetaType>

#include <cstdint>

struct FileSize {
    std::int64_t actual = -1;
    std::int64_t allocated = -1;

    // Both counts -1: the size is not known.
    static const FileSize Unknown;

    bool operator==(const FileSize&) const = default;
};

inline constexpr FileSize FileSize::Unknown{-1, -1};

// Carried in QVariant by formatters and item models.
Q_DECLARE_METATYPE(FileSize)
