// A fixture that opens real info windows on real temporary files, with its own application delegate,
// analytics client, recording desktop, alerts and panels, and log capture.
#pragma once

#include "App/AppDelegate.h"
#include "App/WindowFactory.h"
#include "InfoWindow/InfoWindow.h"
#include "InfoWindow/InfoWindowMakers.h"
#include "Platform/Desktop/RecordingDesktop.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline std::string be16(unsigned v) {
    return {char(v >> 8), char(v)};
}
inline std::string be32(unsigned v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}

// A classic resource fork holding one resource (id 1, no name) of each given type.
inline std::string resourceForkBytes(const std::vector<std::pair<std::string, std::string>>& resources) {
    std::string data;
    std::string typeList = be16(unsigned(resources.size() - 1));
    std::string references;
    const std::size_t referencesStart = 2 + 8 * resources.size();
    for (const auto& [type, bytes] : resources) {
        typeList += type + be16(0) + be16(unsigned(referencesStart + references.size()));
        references +=
            be16(1) + be16(0xFFFF) + '\0' + be32(unsigned(data.size())).substr(1) + std::string(4, '\0');
        data += be32(unsigned(bytes.size())) + bytes;
    }
    const std::string lists = typeList + references;
    const std::string map = std::string(24, '\0') + be16(28) + be16(unsigned(28 + lists.size())) + lists;
    return be32(16) + be32(unsigned(16 + data.size())) + be32(unsigned(data.size())) +
           be32(unsigned(map.size())) + data + map;
}

inline std::string versData(const std::string& shortText) {
    return std::string("\x01\x20\x80\x00\x00\x00", 6) + char(shortText.size()) + shortText + "\x04long";
}

class InfoWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setCapture(&lines);
        Analytics::setShared(analytics);
        delegate = std::make_unique<AppDelegate>();
        installInfoWindowMakers();
    }
    void TearDown() override {
        for (const auto& controller : delegate->reactor->state().activeWindows) {
            controller->close();
        }
        delegate.reset();
        Analytics::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Log::setCapture(nullptr);
    }

    Path file(const std::string& relative, const std::string& bytes = "data") {
        return Path(environment.makeFile(relative, bytes));
    }
    Path folder(const std::string& relative) { return Path(environment.makeFolder(relative)); }

    // Sets an item's access and modification times, to the second.
    static void setTimes(const Path& item, std::int64_t accessed, std::int64_t modified) {
        const timespec times[2] = {{accessed, 0}, {modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, item.path().c_str(), times, 0), 0);
    }

    // A shown window through the application's factory, as the file-info command makes it, with every
    // notification of its first redraw delivered.
    std::shared_ptr<InfoWindow> open(const std::vector<Path>& paths) {
        auto controller =
            std::dynamic_pointer_cast<InfoWindow>(WindowFactory::shared()->makeInfoWindow(paths));
        EXPECT_TRUE(controller);
        if (!controller) {
            return nullptr;
        }
        controller->showWindow();
        settle();
        return controller;
    }

    // Delivers what was posted to the main thread (store notifications, results of background work).
    static void settle() { processEventsFor(std::chrono::milliseconds(20)); }

    template <typename T> static T* control(const std::shared_ptr<InfoWindow>& window, const char* name) {
        auto* found = window->window()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // A person's click on a check box's indicator.
    static void clickBox(QAbstractButton* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // The controllers that announced a window, in order.
    std::vector<std::string> openedControllers() const {
        std::vector<std::string> out;
        for (const auto& event : analytics->events()) {
            out.push_back(event.properties.at("controller"));
        }
        return out;
    }

    std::vector<std::string> messages(Severity severity) const { return messagesOf(lines, severity); }

    TestEnvironment environment;
    std::vector<Log::Captured> lines;
    std::shared_ptr<LocalAnalytics> analytics = std::make_shared<LocalAnalytics>();
    RecordingServices services;
    std::shared_ptr<RecordingDesktop> desktop = services.desktop;
    std::unique_ptr<AppDelegate> delegate;
};
