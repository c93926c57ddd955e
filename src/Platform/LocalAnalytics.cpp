// The local analytics client.
#include "Platform/LocalAnalytics.h"

#include "Platform/Log.h"

// Keeps settings and events in memory behind one mutex, so that threads can track and read at the
// same time. The readers return copies made under the lock, which later events do not change.
// Tracking does not depend on start(): an event that comes earlier is kept as well.
void LocalAnalytics::setTransmissionInterval(std::chrono::seconds interval) {
    std::lock_guard lock(m_mutex);
    m_interval = interval;
}

void LocalAnalytics::start(const std::string& appSecret, const std::vector<Service>& services) {
    std::lock_guard lock(m_mutex);
    m_appSecret = appSecret;
    m_services = services;
    m_started = true;
}

void LocalAnalytics::trackEvent(const std::string& name, const Properties& properties) {
    std::vector<std::string> pairs;
    for (const auto& [key, value] : properties) {
        pairs.push_back(key + "=" + value);
    }
    {
        // The lock ends with this block, so that writing the log line does not hold up other
        // threads.
        std::lock_guard lock(m_mutex);
        m_events.push_back(Event{name, properties});
    }
    logDebug("analytics event kept locally. name={} properties={}", name, pairs);
}

std::vector<LocalAnalytics::Event> LocalAnalytics::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

bool LocalAnalytics::started() const {
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::chrono::seconds LocalAnalytics::transmissionInterval() const {
    std::lock_guard lock(m_mutex);
    return m_interval;
}

std::vector<Analytics::Service> LocalAnalytics::services() const {
    std::lock_guard lock(m_mutex);
    return m_services;
}
