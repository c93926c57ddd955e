// The Linux analytics client: events are kept in memory and written to the debug log; nothing is sent.
#pragma once

#include "Platform/Analytics.h"

#include <mutex>

class LocalAnalytics final : public Analytics {
public:
    struct Event {
        std::string name;
        Properties properties;
        bool operator==(const Event&) const = default;
    };

    void setTransmissionInterval(std::chrono::seconds interval) override;
    void start(const std::string& appSecret, const std::vector<Service>& services) override;
    void trackEvent(const std::string& name, const Properties& properties) override;

    std::vector<Event> events() const;
    bool started() const;
    std::chrono::seconds transmissionInterval() const;
    std::vector<Service> services() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
    std::string m_appSecret;
    std::vector<Service> m_services;
    std::chrono::seconds m_interval{0};
    bool m_started = false;
};
