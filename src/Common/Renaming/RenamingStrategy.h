// The interface through which callers hold and apply a renaming rule.
#pragma once

#include "Platform/Error.h"

#include <chrono>
#include <expected>
#include <string>

class RenamingStrategy {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    virtual ~RenamingStrategy() = default;

    // The new name for a bare file name (a last path component), or why there is none. Never changes the
    // rule; safe to call from any thread.
    virtual std::expected<std::string, Error> apply(const std::string& name) const = 0;
    // The same, but pattern matching also stops at `deadline` and the name then fails: many names worked
    // out in one go (a preview) share one allowance of time.
    virtual std::expected<std::string, Error> applyBefore(const std::string& name,
                                                          Deadline deadline) const = 0;
    // Whether the settings make a usable rule.
    virtual bool validate() const = 0;
};
