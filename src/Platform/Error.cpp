// Error values.
#include "Platform/Error.h"

#include <cstring>

// Builds values in the "posix" domain, with the system's text or the caller's, and formats them
// for log lines.
Error Error::posix(int errnoValue) {
    return Error{"posix", errnoValue, ::strerror(errnoValue)};
}

Error Error::posix(int errnoValue, std::string text) {
    return Error{"posix", errnoValue, std::move(text)};
}

std::string Error::logText() const {
    return text + " (" + domain + " " + std::to_string(code) + ")";
}
