// The system log: syslog and standard error, for lines that must be seen when the logger cannot help.
#pragma once

#include <string_view>

namespace Platform {

// Writes the line as it stands (it is data, never a format) at error priority.
void writeSystemLog(std::string_view line);

} // namespace Platform
