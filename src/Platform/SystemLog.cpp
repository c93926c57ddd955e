// The system-log writer.
#include "Platform/SystemLog.h"

#include <cstdio>
#include <string>
#include <syslog.h>

namespace Platform {

// Sends one line to syslog and standard error, through a copy that supplies the terminating null
// both need.
void writeSystemLog(std::string_view line) {
    const std::string text(line);
    ::syslog(LOG_USER | LOG_ERR, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace Platform
