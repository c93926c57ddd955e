// Text encodings met in stored bytes: Mac OS Roman (classic resource names, version texts, type codes)
// and UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "Parsers/TextBytes.h"

// The bytes decoded as Mac OS Roman, as UTF-8. Every byte maps to one character, so this never fails.
std::string macRomanToUtf8(std::string_view bytes);
