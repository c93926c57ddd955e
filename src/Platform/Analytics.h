// The usage-analytics and crash-report client interface, and the process's one client.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Analytics {
public:
    enum class Service { crashes, analytics };
    using Properties = std::map<std::string, std::string>;

    virtual ~Analytics() = default;
    virtual void setTransmissionInterval(std::chrono::seconds interval) = 0;
    // The secret identifies the application to the service; a client never writes it anywhere.
    virtual void start(const std::string& appSecret, const std::vector<Service>& services) = 0;
    virtual void trackEvent(const std::string& name, const Properties& properties) = 0;

    // The client every part of the application reports to; a local one until replaced.
    static std::shared_ptr<Analytics> shared();
    // Replaces the shared client (tests install their own); null restores a fresh local client.
    static void setShared(std::shared_ptr<Analytics> client);
};
