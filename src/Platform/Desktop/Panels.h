// Open panels that let the user choose items on disk, shown through one replaceable interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PanelRequest {
    bool several = false; // several items at once
    bool folders = false; // folders can be chosen
    bool files = false;   // files can be chosen
    bool operator==(const PanelRequest&) const = default;
};

class Panels {
public:
    virtual ~Panels() = default;
    // On the main thread: shows a parentless, non-modal panel that shows hidden items, and returns at
    // once. When the user confirms a choice of at least one item, `chosen` gets their absolute paths as
    // bytes, in the panel's order, on the main thread; cancelling calls nothing.
    virtual void choose(const PanelRequest& request,
                        std::function<void(std::vector<std::string>)> chosen) = 0;

    // Qt panels unless another was installed.
    static std::shared_ptr<Panels> shared();
    static void install(std::shared_ptr<Panels> panels);
};

class QtPanels final : public Panels {
public:
    void choose(const PanelRequest& request, std::function<void(std::vector<std::string>)> chosen) override;
};
