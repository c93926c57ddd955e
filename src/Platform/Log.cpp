// The logging facade on spdlog: a console sink, daily files pruned by age, and a capture for tests.
#include "Platform/Log.h"

#include "Platform/Error.h"

#include <QByteArray>
#include <QString>

#include <spdlog/async.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Log {
namespace {

// Takes finished messages and hands each to the capture, if one is set, and then to the current
// logger. That logger begins as a plain stderr one made on first use; configure() installs an
// asynchronous one with daily files, and shutdown() puts a stderr one back. The capture and the
// logger have a mutex each, and no function here holds both at once. The logText() overloads pass
// their text through escaped(), which keeps it on one line.
std::mutex g_captureMutex;
// Not owned: the caller's list must stay alive until setCapture() is given null or another list.
std::vector<Captured>* g_capture = nullptr;
// Guards g_logger and also g_pool.
std::mutex g_loggerMutex;
std::shared_ptr<spdlog::logger> g_logger;

// The level is padded to 7 characters and coloured between %^ and %$. The brackets hold the file,
// line and function from the location given to write().
const char* const kPattern = "%Y-%m-%d %H:%M:%S.%e %^%-7l%$ [%s:%# %!] %v";

spdlog::level::level_enum toLevel(Severity s) {
    switch (s) {
    case Severity::verbose:
        return spdlog::level::trace;
    case Severity::debug:
        return spdlog::level::debug;
    case Severity::info:
        return spdlog::level::info;
    case Severity::warning:
        return spdlog::level::warn;
    case Severity::error:
        return spdlog::level::err;
    }
    // Reached only by a value outside the enumeration, which is logged as an error and not
    // dropped.
    return spdlog::level::err;
}

// Takes no lock, because logger() and shutdown() call it while they hold g_loggerMutex.
std::shared_ptr<spdlog::logger> defaultLogger() {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    sink->set_level(spdlog::level::debug);
    auto logger = std::make_shared<spdlog::logger>("vantrel", sink);
    logger->set_pattern(kPattern);
    logger->set_level(spdlog::level::debug);
    return logger;
}

// The shared pointer keeps the logger alive for a caller still writing a line when install() puts
// another in its place.
std::shared_ptr<spdlog::logger> logger() {
    std::lock_guard lock(g_loggerMutex);
    if (!g_logger) {
        g_logger = defaultLogger();
    }
    return g_logger;
}

// Removes this log's files whose last change is older than the days kept.
void pruneOldFiles(const FileLog& log) {
    namespace fs = std::filesystem;
    // With an error code, a missing or unreadable folder ends the loop and does not throw.
    std::error_code ec;
    // With daysKept at 7, the limit is 168 hours before now.
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24 * log.daysKept);
    for (auto it = fs::directory_iterator(log.folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The daily sink names its files base_YYYY-MM-DD.log. Because of the underscore, a log
        // called "app" leaves "apple_2025-01-01.log" alone.
        if (name.rfind(log.baseName + "_", 0) != 0 || !name.ends_with(".log")) {
            continue;
        }
        // A code of its own, since an error left in `ec` by one file would end the whole loop.
        std::error_code statError;
        if (!it->is_regular_file(statError)) {
            continue;
        }
        auto changed = it->last_write_time(statError);
        if (!statError && changed < limit) {
            fs::remove(it->path(), statError);
        }
    }
}

// The sink opens its file with fopen, which follows links and waits on a FIFO for ever: anything but a
// regular file under the name is refused before then, looked at without opening it (opening a device may
// act on it). With `create`, a missing file is made here, 0600, without waiting or following a link that
// appeared meanwhile.
void refuseAllButARegularFile(const std::string& path, bool create) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            throw spdlog::spdlog_ex("the log file " + path + " is not a regular file");
        }
    } else if (errno != ENOENT) {
        throw spdlog::spdlog_ex("the log file " + path + " cannot be looked at: " + Error::posix(errno).text);
    }
    if (!create) {
        return;
    }
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw spdlog::spdlog_ex("the log file " + path + " cannot be opened: " + Error::posix(errno).text);
    }
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        throw spdlog::spdlog_ex("the log file " + path + " is not a regular file");
    }
}

} // namespace

// Control characters and bytes that are not valid UTF-8 become \xNN, so a line break in a file
// name shows as \x0A and cannot begin a new log line. A backslash in the text passes unchanged, so
// the result is for reading, not for decoding.
std::string escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto hex = [&out](unsigned char c) {
        static const char digits[] = "0123456789ABCDEF";
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x20 || c == 0x7F) {
            hex(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Validate one UTF-8 sequence (no overlongs, no surrogates, at most U+10FFFF).
        std::size_t len = 0;
        // The range for the second byte, narrowed below for four lead bytes. For example, ED A0 80
        // would be a surrogate and fails because A0 is above the 9F set for ED.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) {
                lo = 0xA0;
            } else if (c == 0xED) {
                hi = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) {
                lo = 0x90;
            } else if (c == 0xF4) {
                hi = 0x8F;
            }
        }
        // `len` is still 0 for a byte that cannot begin a sequence, such as 80 or FF. A sequence
        // cut off by the end of the text is invalid too.
        bool valid = len > 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k) {
            unsigned char b = p[i + k];
            unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
            valid = b >= min && b <= max;
        }
        if (!valid) {
            // Only this byte is escaped and the scan goes on with the next one, so the bytes E2 41
            // come out as \xE2A.
            hex(c);
            ++i;
            continue;
        }
        // C1 control characters (U+0080..U+009F) are escaped too.
        if (len == 2 && c == 0xC2 && p[i + 1] < 0xA0) {
            hex(p[i]);
            hex(p[i + 1]);
            i += 2;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return out;
}

std::string logText(const QString& s) {
    return escaped(s.toStdString());
}
std::string logText(const QByteArray& s) {
    return escaped(std::string_view(s.constData(), s.size()));
}
std::string logText(const Error& e) {
    return escaped(e.logText());
}

bool enabled(Severity severity) {
    {
        std::lock_guard lock(g_captureMutex);
        // A capture takes lines of every severity, even verbose ones, which the logger's own debug
        // level would refuse.
        if (g_capture) {
            return true;
        }
    }
    return logger()->should_log(toLevel(severity));
}

void write(Severity severity, const std::source_location& where, std::string&& message) {
    {
        std::lock_guard lock(g_captureMutex);
        if (g_capture) {
            // The message is copied here because the logger still needs it below.
            g_capture->push_back(Captured{severity, message, where.function_name(), where.file_name(),
                                          static_cast<int>(where.line())});
        }
    }
    // The message goes in as an argument, because braces in it would be read as format fields if
    // it were the format itself.
    logger()->log(
        spdlog::source_loc{where.file_name(), static_cast<int>(where.line()), where.function_name()},
        toLevel(severity), "{}", message);
}

namespace {

// One worker for the whole run, so that configuring again never strands a logger on a dead pool.
std::shared_ptr<spdlog::details::thread_pool> g_pool;

std::shared_ptr<spdlog::details::thread_pool> workerPool() {
    std::lock_guard lock(g_loggerMutex);
    if (!g_pool) {
        // The queue holds 8192 entries, and a single thread writes them in the order they were
        // queued.
        g_pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    }
    return g_pool;
}

std::shared_ptr<spdlog::logger> makeLogger(std::vector<spdlog::sink_ptr> sinks) {
    // When the queue is full, `block` makes the caller wait for a free place, so no line is
    // dropped.
    auto made = std::make_shared<spdlog::async_logger>("vantrel", sinks.begin(), sinks.end(), workerPool(),
                                                       spdlog::async_overflow_policy::block);
    made->set_pattern(kPattern);
    made->set_level(spdlog::level::debug);
    // The worker flushes after each line, so a line is on disk soon after it is logged even if the
    // process is killed; callers never wait for it.
    made->flush_on(spdlog::level::trace);
    return made;
}

spdlog::sink_ptr consoleSink() {
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_level(spdlog::level::debug);
    return console;
}

void install(std::shared_ptr<spdlog::logger> made) {
    // Declared outside the block so that the old logger is flushed and released after the mutex is
    // free.
    std::shared_ptr<spdlog::logger> old;
    {
        std::lock_guard lock(g_loggerMutex);
        old = std::exchange(g_logger, std::move(made));
    }
    if (old) {
        old->flush();
    }
}

} // namespace

std::optional<Error> configure(const std::vector<FileLog>& files) {
    std::vector<spdlog::sink_ptr> sinks{consoleSink()};
    try {
        // Today's file of every log is looked at before any is made, so that a refused one leaves no other.
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        ::localtime_r(&now, &today);
        for (const FileLog& file : files) {
            refuseAllButARegularFile(spdlog::sinks::daily_filename_calculator::calc_filename(
                                         file.folder + "/" + file.baseName + ".log", today),
                                     false);
        }
        for (const FileLog& file : files) {
            pruneOldFiles(file);
            spdlog::file_event_handlers handlers;
            handlers.before_open = [](const spdlog::filename_t& name) {
                refuseAllButARegularFile(name, true);
            };
            handlers.after_open = [](const spdlog::filename_t&, std::FILE* f) {
                ::fchmod(::fileno(f), 0600);
            };
            auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(
                file.folder + "/" + file.baseName + ".log", 0, 0, false, 0, handlers);
            sink->set_level(toLevel(file.minimum));
            sinks.push_back(sink);
        }
    } catch (const std::exception& e) {
        install(makeLogger({consoleSink()}));
        return Error{"log", 0, e.what()};
    }
    install(makeLogger(std::move(sinks)));
    return std::nullopt;
}

void flush() {
    logger()->flush();
}

// The order matters: new lines are sent to stderr first, then the old logger is flushed and
// released, and the pool goes last. A later configure() gets a new pool from workerPool().
void shutdown() {
    std::shared_ptr<spdlog::logger> old;
    std::shared_ptr<spdlog::details::thread_pool> pool;
    {
        std::lock_guard lock(g_loggerMutex);
        old = std::exchange(g_logger, defaultLogger());
        pool = std::exchange(g_pool, nullptr);
    }
    if (old) {
        old->flush();
    }
    old.reset();
    // The pool's destructor writes every queued line, then joins its worker.
    pool.reset();
}

// Null ends the capture. write() adds lines under the same mutex, so the previous list is no
// longer touched once this returns.
void setCapture(std::vector<Captured>* capture) {
    std::lock_guard lock(g_captureMutex);
    g_capture = capture;
}

// The copy is made under the lock, so it can be read while other threads go on logging.
std::vector<Captured> capturedLines() {
    std::lock_guard lock(g_captureMutex);
    return g_capture ? *g_capture : std::vector<Captured>{};
}

} // namespace Log
