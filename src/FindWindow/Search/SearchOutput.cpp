// Engine lines go to standard output unless a sink is installed (the bench sends them to standard error).
#include "FindWindow/Search/SearchOutput.h"

#include <cstdio>
#include <mutex>

namespace SearchOutput {
namespace {
std::mutex g_mutex;
std::function<void(std::string_view)> g_sink;
} // namespace

void write(std::string_view line) {
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setSink(std::function<void(std::string_view line)> sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

} // namespace SearchOutput
