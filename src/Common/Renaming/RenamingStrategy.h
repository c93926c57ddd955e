// The interface through which callers hold and apply a renaming rule.
#pragma once

#include "Platform/Error.h"

#include <expected>
#include <string>

class RenamingStrategy {
public:
    virtual ~RenamingStrategy() = default;

    // The new name for a bare file name (a last path component), or why there is none. Never changes the
    // rule; safe to call from any thread.
    virtual std::expected<std::string, Error> apply(const std::string& name) const = 0;
    // Whether the settings make a usable rule.
    virtual bool validate() const = 0;
};
