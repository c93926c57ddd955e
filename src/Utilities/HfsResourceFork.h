// The reader of an item's classic resource fork. Not for sharing between threads: the map is kept after
// the first lookup without a lock.
#pragma once

#include "Parsers/ResourceFork.h"
#include "Utilities/AttributeViews.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HfsResourceFork {
public:
    // Gives the fork's bytes; called once now and again for every lookup. Empty bytes when it vanished.
    using Loader = std::function<std::string()>;

    explicit HfsResourceFork(Loader loader);

    // The data of every resource of the type (only those with the name when one is given), in
    // reference-list order; a resource whose data does not lie inside the fork is left out.
    std::vector<std::string> resources(std::string_view type,
                                       const std::optional<std::string>& name = std::nullopt);
    // The short version text of the first "vers" resource.
    std::optional<std::string> version();

private:
    std::vector<ResourceFork::Resource> locateResources(std::string_view type, std::string_view data);

    Loader m_loader;
    std::optional<ResourceFork::Header> m_header;
    std::optional<ResourceFork::ResourceMap> m_map;
};

// A reader over the view's "com.apple.ResourceFork", which it reads again for every lookup; nothing when
// the item has no fork.
std::shared_ptr<HfsResourceFork> resourceFork(std::shared_ptr<const AppleAttributeView> view);
