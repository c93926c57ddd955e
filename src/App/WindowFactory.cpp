// The shared window factory.
#include "App/WindowFactory.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<WindowFactory> g_installed;
} // namespace

WindowMakers& WindowMakers::application() {
    static WindowMakers makers;
    return makers;
}

WindowFactory& WindowFactory::shared() {
    std::lock_guard lock(g_mutex);
    return g_installed ? *g_installed : WindowMakers::application();
}

void WindowFactory::install(std::shared_ptr<WindowFactory> factory) {
    std::lock_guard lock(g_mutex);
    g_installed = std::move(factory);
}
