// The processors of this process: sched_getaffinity, then the cgroup CPU quota of /proc/self/cgroup.
#include "Platform/Cpus.h"

#include <algorithm>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <thread>

namespace Platform {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned affinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// The quota of the cgroup this process is in, from its lines in /proc/self/cgroup: "0::/path" for v2,
// "N:cpu,cpuacct:/path" (or "N:cpu:/path") for v1. The cgroup folder is found under the usual mounts.
std::optional<unsigned> quotaCpus() {
    std::istringstream lines(fileText("/proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line)) {
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            if (auto cpus = cpusOfQuota(fileText("/sys/fs/cgroup" + path + "/cpu.max"))) {
                return cpus;
            }
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ',')) {
            if (name != "cpu") {
                continue;
            }
            for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
                const std::string folder = mount + path;
                const std::string text =
                    fileText(folder + "/cpu.cfs_quota_us") + "\n" + fileText(folder + "/cpu.cfs_period_us");
                if (auto cpus = cpusOfQuota(text)) {
                    return cpus;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<unsigned> cpusOfQuota(const std::string& text) {
    std::istringstream in(text);
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max" || period <= 0) {
        return std::nullopt;
    }
    long long microseconds = 0;
    try {
        std::size_t used = 0;
        microseconds = std::stoll(quota, &used);
        if (used != quota.size()) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (microseconds <= 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(std::max<long long>(1, (microseconds + period - 1) / period));
}

unsigned usableCpus() {
    // The affinity is one system call and asked each time; the quota takes reading files, and is read
    // once for the run.
    static const std::optional<unsigned> quota = quotaCpus();
    unsigned cpus = affinityCpus();
    if (quota) {
        cpus = std::min(cpus, *quota);
    }
    return std::max(1u, cpus);
}

} // namespace Platform
