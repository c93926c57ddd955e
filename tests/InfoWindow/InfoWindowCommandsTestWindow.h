// A fixture for the info window's sheet and command tests: its own application delegate with a local
// analytics client, and a shown window for sheets to attach to; and a day with a repeated hour.
#pragma once

#include "App/AppDelegate.h"
#include "Platform/Analytics.h"
#include "Platform/LocalAnalytics.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <memory>

// A day on which a local hour happens twice: 2024-11-03 in New York falls back from 02:00 EDT to 01:00
// EST, so 01:30 comes first in daylight time, then in standard time.
namespace FallBack {
inline constexpr const char* kZone = "America/New_York";
inline constexpr std::int64_t firstHalfPastOne = 1730611800;  // 01:30 EDT
inline constexpr std::int64_t secondHalfPastOne = 1730615400; // 01:30 EST
} // namespace FallBack

class SheetOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Analytics::setShared(analytics);
        delegate = std::make_unique<AppDelegate>();
        parent = std::make_unique<QWidget>();
        parent->resize(400, 300);
        parent->show();
    }

    // Subclasses drop what they hold on windows before this runs.
    void TearDown() override {
        Log::setCapture(nullptr);
        parent.reset();
        delegate.reset();
        Analytics::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    template <typename T>
    static T* control(const std::shared_ptr<WindowController>& owner, const char* name) {
        T* found = owner && owner->window() ? owner->window()->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void click(const std::shared_ptr<WindowController>& owner, const char* button) {
        QTest::mouseClick(control<QAbstractButton>(owner, button), Qt::LeftButton);
        settle();
    }

    bool registered(const std::shared_ptr<WindowController>& controller) const {
        return delegate->reactor->state().activeWindows.count(controller) == 1;
    }

    std::shared_ptr<LocalAnalytics> analytics = std::make_shared<LocalAnalytics>();
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<QWidget> parent;
};
