// Start-up, termination and the shared delegate.
#include "App/AppDelegate.h"

#include "Platform/Analytics.h"
#include "Platform/ApplicationSupport.h"
#include "Platform/Log.h"
#include "Platform/SystemLog.h"

#include <atomic>

#ifndef VANTREL_APP_SECRET
#define VANTREL_APP_SECRET ""
#endif

namespace {
// A borrowed pointer: the constructor stores it and the destructor clears it, and holding it does
// not keep the delegate alive.
std::atomic<AppDelegate*> g_shared{nullptr};

// Written as data to the system log: the text of the error may come from outside.
void reportLogFolderFailure(const Error& error) {
    Platform::writeSystemLog("[ERROR] unable to create log directories. " + error.text);
}
} // namespace

AppDelegate::AppDelegate() : reactor(Store<GlobalState>::create(GlobalState{})) {
    g_shared.store(this);
}

AppDelegate::~AppDelegate() {
    AppDelegate* self = this;
    // Clears the pointer only if it still names this delegate, so destroying an older one after a
    // newer was made leaves the newer published. The exchange needs a local it can overwrite on a
    // mismatch.
    g_shared.compare_exchange_strong(self, nullptr);
}

AppDelegate* AppDelegate::shared() {
    return g_shared.load();
}

void AppDelegate::applicationDidFinishLaunching() {
    auto analytics = Analytics::shared();
    analytics->setTransmissionInterval(std::chrono::seconds(30));
    analytics->start(VANTREL_APP_SECRET, {Analytics::Service::crashes, Analytics::Service::analytics});

    // Must come before the first log line below, or that line would miss the log files.
    configureLogging();

    logInfo("Application startup complete");
}

void AppDelegate::configureLogging() {
    // Reports the error, then configures logging with no file logs at all.
    auto failed = [](const Error& error) {
        reportLogFolderFailure(error);
        Log::configure({});
    };
    auto support = Platform::applicationSupportFolder();
    if (!support) {
        failed(support.error());
        return;
    }
    const std::string own = *support + "/" + Platform::bundleIdentifier();
    const std::string logs = own + "/logs";
    const Log::FileLog full{logs + "/full", Severity::debug, 3, "Vantrel"};
    const Log::FileLog error{logs + "/error", Severity::error, 14, "Vantrel"};
    // Both folders must exist before either log is configured; if the second fails, the first is
    // not used alone.
    for (const auto* folder : {&full.folder, &error.folder}) {
        if (auto made = Platform::createPrivateFolders(*folder, own); !made) {
            failed(made.error());
            return;
        }
    }
    // Here a value means failure, the reverse of the folder results above.
    if (auto opened = Log::configure({full, error})) {
        // The folders exist but a file would not open: the same fallback, console logging only.
        reportLogFolderFailure(*opened);
    }
}

void AppDelegate::applicationWillTerminate() {
    logDebug("applicationWillTerminate");
}
