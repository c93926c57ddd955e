// Runs a test again inside a private session bus of its own, so that no D-Bus test reaches the real one.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace OwnBus {

inline bool inside() {
    return qEnvironmentVariableIsSet("VANTREL_OWN_BUS");
}

// A session bus that allows everything and can start no services.
inline QString writeConfig(const QString& folder) {
    const QString file = folder + "/session.conf";
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return file;
    }
    out.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:tmpdir=" +
              folder.toUtf8() +
              "</listen><auth>EXTERNAL</auth>"
              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    return file;
}

// Runs the current test in a child process under dbus-run-session and fails when the child fails.
inline void rerunCurrentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VANTREL_OWN_BUS", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("dbus-run-session", {"--config-file=" + writeConfig(folder.path()), "--",
                                     QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(child.waitForStarted(10000)) << "dbus-run-session did not start";
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace OwnBus

// Starts a test body that needs a session bus: in the parent it re-runs the test under its own bus.
#define VANTREL_ON_OWN_BUS()                                                                                 \
    if (!OwnBus::inside()) {                                                                                 \
        OwnBus::rerunCurrentTest();                                                                          \
        return;                                                                                              \
    }
