// The desktop services the commands ask for: open items, reveal them, show the file manager's
// information window for them.
#pragma once

#include "Utilities/Path.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens each item with its default application. `application` names another one; the Linux desktop
    // has no way to honour a name and opens with the default.
    virtual void open(const std::vector<Path>& items, const std::optional<std::string>& application) = 0;
    // Shows the items selected in the file manager.
    virtual void reveal(const std::vector<Path>& items) = 0;
    // Asks the file manager for its information window of each item, in order.
    virtual void showProperties(const std::vector<Path>& items) = 0;

    // The desktop of the process: the Linux one unless another was installed.
    static std::shared_ptr<Desktop> shared();
    // Replaces the shared desktop (tests install a recording one); nothing restores the Linux one.
    static void install(std::shared_ptr<Desktop> desktop);
};
