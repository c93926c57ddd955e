// A label colour: its hexadecimal text and its name. Colours compare and hash by their text alone.
#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <string>

struct Color {
    std::string hex;  // "#" and six upper-case hexadecimal digits, red, green, blue
    std::string name; // the label colour's name, e.g. "Purple"

    Color() = default;
    Color(std::string hex, std::string name) : hex(std::move(hex)), name(std::move(name)) {}

    bool operator==(const Color& other) const { return hex == other.hex; }

    // The text of a colour whose components run from 0 to 1: each times 255, rounded half away from zero,
    // as two upper-case hexadecimal digits after "#". Components outside 0 to 1 are clamped.
    static std::string hexString(double red, double green, double blue);
};

template <> struct std::hash<Color> {
    std::size_t operator()(const Color& c) const noexcept { return std::hash<std::string>{}(c.hex); }
};

inline size_t qHash(const Color& c, size_t seed = 0) noexcept {
    return qHash(QByteArrayView(c.hex.data(), qsizetype(c.hex.size())), seed);
}
