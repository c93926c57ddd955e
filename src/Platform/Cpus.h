// How many processors this process may use: the one count every worker pool and walk is sized from.
#pragma once

#include <optional>
#include <string>

namespace Platform {

// The processors this process may run on (its affinity mask), capped by the CPU quota of its cgroup
// (v2 "cpu.max", v1 "cpu.cfs_quota_us" over "cpu.cfs_period_us") where one is set; at least 1.
// Worker counts come from this, never from the machine's core count.
unsigned usableCpus();

// The CPUs a quota gives, rounded up; nothing when `text` sets none ("max", a negative v1 quota) or
// cannot be read. `text` is cgroup v2's "quota period" line, or v1's quota then period on two lines.
std::optional<unsigned> cpusOfQuota(const std::string& text);

} // namespace Platform
