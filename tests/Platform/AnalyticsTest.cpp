// The local analytics client: events are kept and logged at debug; the app secret is never logged.
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

TEST(LocalAnalytics, KeepsEventsLogsThemAtDebugAndNeverLogsTheSecret) {
    std::vector<Log::Captured> lines;
    // Capturing begins before start, because that is the call that receives the secret; beginning
    // later would miss a line that gave it away.
    Log::setCapture(&lines);
    const std::string secret = "0123456789abcdef0123456789abcdef";
    LocalAnalytics client;
    client.setTransmissionInterval(std::chrono::seconds(30));
    client.start(secret, {Analytics::Service::crashes, Analytics::Service::analytics});
    client.trackEvent("Window Opened", {{"controller", "InfoWindow"}});
    Log::setCapture(nullptr);

    EXPECT_EQ(client.events(),
              (std::vector<LocalAnalytics::Event>{{"Window Opened", {{"controller", "InfoWindow"}}}}));
    // One line in total means that setting the interval and starting the client log nothing, and
    // that the event is logged once, with its name and its properties.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, Severity::debug);
    EXPECT_NE(lines[0].message.find("Window Opened"), std::string::npos);
    EXPECT_NE(lines[0].message.find("controller=InfoWindow"), std::string::npos);
    for (const auto& line : lines) {
        EXPECT_EQ(line.message.find(secret), std::string::npos);
    }
}
