// The logging facade: severity channels, the call site on every line, values passed as arguments.
//
// A line is a fixed format text with "{}" for each value, e.g.
//     LOG_ERROR("failed to save attributes. path={} error={}", path, error);
// The format must be a literal; every value is turned into text by logText() and has control characters
// and bytes that are not UTF-8 written as \xNN, so outside input can never change what a line says.
#pragma once

#include "Platform/Error.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QString;
class QByteArray;

enum class Severity { verbose, debug, info, warning, error };

namespace Log {

// Escapes control characters and invalid UTF-8 as \xNN; valid UTF-8 passes unchanged.
std::string escaped(std::string_view bytes);

// Text forms of values. Add an overload next to a type to make it loggable.
inline std::string logText(std::string_view s) {
    return escaped(s);
}
inline std::string logText(const std::string& s) {
    return escaped(s);
}
inline std::string logText(const char* s) {
    return escaped(s ? s : "");
}
std::string logText(const QString& s);
std::string logText(const QByteArray& s);
std::string logText(const Error& e);
inline std::string logText(bool b) {
    return b ? "true" : "false";
}
template <typename T>
requires std::is_arithmetic_v<T> std::string logText(T v) {
    return fmt::format("{}", v);
}
template <typename T> std::string logText(const std::optional<T>& v) {
    using Log::logText;
    return v ? logText(*v) : std::string("nil");
}
// A list is written as its elements joined by ", " inside "[…]".
template <typename T> std::string logText(const std::vector<T>& list) {
    using Log::logText;
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) {
            out += ", ";
        }
        out += logText(list[i]);
    }
    return out + "]";
}

template <typename T> std::string toText(const T& v) {
    using Log::logText;
    return logText(v);
}

template <typename T> struct AsTextOf { using type = std::string; };
// Every value is formatted as text; the indirection keeps the format out of template deduction.
template <typename T> using AsText = typename AsTextOf<T>::type;

// A format literal together with the call site that wrote it.
template <typename... Args> struct Format {
    fmt::format_string<Args...> format;
    std::source_location where;
    template <typename S>
    consteval Format(const S& s, std::source_location w = std::source_location::current())
        : format(s), where(w) {}
};

bool enabled(Severity severity);
void write(Severity severity, const std::source_location& where, std::string&& message);

template <typename... Args> void line(Severity severity, Format<AsText<Args>...> f, const Args&... args) {
    if (!enabled(severity)) {
        return;
    }
    write(severity, f.where, fmt::format(f.format, toText(args)...));
}

// Where lines go. Until configure() runs, lines go to standard error.
struct FileLog {
    std::string folder; // created by the caller
    Severity minimum;
    int daysKept;
    std::string baseName; // file names are baseName_YYYY-MM-DD.log
};
// Installs the console sink (debug and above) and the given file logs, after removing each log's files
// older than its days kept; asynchronous writing, every line flushed once written. When a file cannot
// be opened, only the console is installed and the error is returned.
std::optional<Error> configure(const std::vector<FileLog>& files);
// Asks for every pending line to be written out; does not wait.
void flush();
// Writes out every pending line and waits until it is done; lines after it go to standard error.
void shutdown();

// Test hook: every formatted line also goes to this capture while it is set.
struct Captured {
    Severity severity;
    std::string message;
    std::string function;
    std::string file;
    int line;
};
void setCapture(std::vector<Captured>* capture);
// A copy of the capture taken under its lock, safe while other threads still log.
std::vector<Captured> capturedLines();

} // namespace Log

template <typename... Args> void logVerbose(Log::Format<Log::AsText<Args>...> f, const Args&... args) {
    Log::line(Severity::verbose, f, args...);
}
template <typename... Args> void logDebug(Log::Format<Log::AsText<Args>...> f, const Args&... args) {
    Log::line(Severity::debug, f, args...);
}
template <typename... Args> void logInfo(Log::Format<Log::AsText<Args>...> f, const Args&... args) {
    Log::line(Severity::info, f, args...);
}
template <typename... Args> void logWarning(Log::Format<Log::AsText<Args>...> f, const Args&... args) {
    Log::line(Severity::warning, f, args...);
}
template <typename... Args> void logError(Log::Format<Log::AsText<Args>...> f, const Args&... args) {
    Log::line(Severity::error, f, args...);
}
