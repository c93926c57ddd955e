// The built application with its test driver plugin loaded (tests/Support/AppDriverPlugin.cpp), steered
// through the plugin's commands, for end-to-end tests and benchmarks.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace TestSupport {

// The application with the driver loaded; commands go to its standard input, answers come back on its
// standard output.
class DrivenApp {
public:
    // Starts the program at `binary` in this process's environment (HOME and XDG folders), offscreen,
    // with the driver plugin from `plugins` (the folder holding "generic/").
    DrivenApp(const std::string& binary, const std::string& plugins) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_PLUGIN_PATH", QString::fromStdString(plugins));
        environment.insert("QT_QPA_GENERIC_PLUGINS", "vantrelappdriver");
        m_process.setProcessEnvironment(environment);
        m_process.start(QString::fromStdString(binary), {});
        m_started = m_process.waitForStarted(10000);
    }
    ~DrivenApp() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Sends the command and gives its answer (without "driver: "), or nothing when none came in time.
    std::optional<std::string> ask(const std::string& command,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(1000)) {
        m_process.write((command + "\n").c_str());
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limit.count()) {
            while (m_process.canReadLine()) {
                const std::string line = m_process.readLine().trimmed().toStdString();
                if (line.starts_with("driver: ")) {
                    return line.substr(8);
                }
            }
            m_process.waitForReadyRead(50);
        }
        return std::nullopt;
    }

    // Asks until the answer holds, or the time runs out.
    bool askUntil(const std::string& command, const std::function<bool(const std::string&)>& holds,
                  std::chrono::milliseconds limit) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limit.count()) {
            if (const auto answer = ask(command); answer && holds(*answer)) {
                return true;
            }
            ::usleep(50000);
        }
        return false;
    }

    // Ends it as `end` does; gives how long the application took to leave after `end` returned, or nothing
    // when it did not in time. It has left once none of its threads runs any more: a thread inside a request
    // that a FUSE server has taken is held by the kernel until the server answers or goes away, whatever the
    // process does, and the exit status waits for it.
    std::optional<std::chrono::milliseconds> leaveAfter(const std::function<void()>& end,
                                                        std::chrono::milliseconds limit) {
        end();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limit.count()) {
            if (m_process.state() == QProcess::NotRunning || noThreadRuns()) {
                return std::chrono::milliseconds(timer.elapsed());
            }
            m_process.waitForFinished(5);
        }
        return std::nullopt;
    }

    // The threads that have not ended, each as "state kernel-wait" (e.g. "D request_wait_answer").
    std::vector<std::string> threadsLeft() {
        std::vector<std::string> out;
        std::error_code ec;
        const std::string tasks = "/proc/" + std::to_string(m_process.processId()) + "/task";
        for (auto it = std::filesystem::directory_iterator(tasks, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::string state = stateOf(it->path().string());
            if (!state.empty() && state != "Z" && state != "X") {
                out.push_back(state + " " + read(it->path().string() + "/wchan"));
            }
        }
        return out;
    }

    QProcess& process() { return m_process; }

    bool started() const { return m_started; }

private:
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string stateOf(const std::string& task) {
        const std::string stat = read(task + "/stat");
        const auto end = stat.rfind(") ");
        return end == std::string::npos ? "" : stat.substr(end + 2, 1);
    }
    // Every thread has ended or is held in the kernel's uninterruptible wait.
    bool noThreadRuns() {
        return std::ranges::all_of(threadsLeft(), [](const std::string& t) { return t.starts_with("D "); });
    }

    QProcess m_process;
    bool m_started = false;
};

} // namespace TestSupport
