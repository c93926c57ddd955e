// Colour texts.
#include "Models/Color.h"

#include <fmt/format.h>

#include <cmath>

// Formats three colour components as one text, clamping each before rounding: 0.5 gives 127.5,
// which rounds to 128 and prints as "80".
std::string Color::hexString(double red, double green, double blue) {
    auto component = [](double value) {
        if (!(value >= 0)) { // also catches NaN
            value = 0;
        }
        return static_cast<int>(std::lround(std::fmin(value, 1.0) * 255.0));
    };
    return fmt::format("#{:02X}{:02X}{:02X}", component(red), component(green), component(blue));
}
