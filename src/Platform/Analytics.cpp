// The process's shared analytics client.
#include "Platform/Analytics.h"

#include "Platform/LocalAnalytics.h"

#include <mutex>

namespace {
// Holds one client for the whole process behind a mutex, creating a LocalAnalytics when none is
// set.
std::mutex g_mutex;
std::shared_ptr<Analytics> g_client;
} // namespace

std::shared_ptr<Analytics> Analytics::shared() {
    std::lock_guard lock(g_mutex);
    if (!g_client) {
        g_client = std::make_shared<LocalAnalytics>();
    }
    return g_client;
}

void Analytics::setShared(std::shared_ptr<Analytics> client) {
    std::lock_guard lock(g_mutex);
    // After a null client, the next shared() creates a new one.
    g_client = std::move(client);
}
