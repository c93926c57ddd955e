// The one sink for the lines the search engine writes to standard output.
#pragma once

#include <functional>
#include <string_view>

namespace SearchOutput {

// Writes one line (a line break is added).
void write(std::string_view line);

// Replaces where lines go; an empty function restores standard output.
void setSink(std::function<void(std::string_view line)> sink);

} // namespace SearchOutput
