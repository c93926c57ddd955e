// The delegate: the shared instance and the start-up steps as seen from inside the process.
#include "Platform/ApplicationSupport.h"
#include "Platform/Log.h"
#include "TestControllers.h"

#include <filesystem>

// Both tests use the delegate and the analytics object supplied by the AppTest fixture. One
// follows which delegate shared() returns, the other runs start-up and termination and then checks
// the analytics settings, the captured log lines and the log folders.
TEST_F(AppTest, TheNewestDelegateIsSharedAndADestroyedOneIsNeverHandedOut) {
    EXPECT_EQ(AppDelegate::shared(), delegate.get());
    {
        AppDelegate newer;
        EXPECT_EQ(AppDelegate::shared(), &newer);
    }
    // The result is null although the fixture's delegate still exists: the older one does not take
    // over again.
    EXPECT_EQ(AppDelegate::shared(), nullptr);
}

TEST_F(AppTest, StartupStartsAnalyticsThenLoggingThenSaysItIsComplete) {
    std::vector<Log::Captured> lines;
    Log::setCapture(&lines);
    delegate->applicationDidFinishLaunching();
    delegate->applicationWillTerminate();
    // The capture refers to the local vector, so it is removed before that vector goes away.
    Log::setCapture(nullptr);
    Log::shutdown();

    EXPECT_TRUE(analytics->started());
    EXPECT_EQ(analytics->transmissionInterval(), std::chrono::seconds(30));
    EXPECT_EQ(analytics->services(),
              (std::vector<Analytics::Service>{Analytics::Service::crashes, Analytics::Service::analytics}));
    // Stops the test here if lines are missing, since the checks below index both.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Application startup complete");
    EXPECT_EQ(lines[0].severity, Severity::info);
    EXPECT_EQ(lines[1].severity, Severity::debug);
    EXPECT_NE(lines[1].function.find("applicationWillTerminate"), std::string::npos);

    const std::string logs = *Platform::applicationSupportFolder() + "/org.vantrel.Vantrel/logs";
    EXPECT_TRUE(std::filesystem::is_directory(logs + "/full"));
    EXPECT_TRUE(std::filesystem::is_directory(logs + "/error"));
}
