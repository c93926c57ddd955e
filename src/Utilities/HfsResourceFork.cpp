// Resource lookups over a loader.
#include "Utilities/HfsResourceFork.h"

#include "Utilities/DefaultAttributeViews.h"

// Looks up resources of one type in a fork whose bytes come from the loader. The header is parsed
// here and kept, the map is parsed at the first lookup and kept, and the bytes are loaded anew for
// each lookup. A version request goes through resources, which relies on locateResources.
HfsResourceFork::HfsResourceFork(Loader loader) : m_loader(std::move(loader)) {
    m_header = ResourceFork::readHeader(m_loader());
}

std::vector<ResourceFork::Resource> HfsResourceFork::locateResources(std::string_view type,
                                                                     std::string_view data) {
    // Without a readable header nothing is found, and resources then does not reach its uses of
    // m_map and m_header, because its loop has no passes.
    if (!m_header) {
        return {};
    }
    if (!m_map) {
        m_map = ResourceFork::readMap(data, *m_header);
    }
    return ResourceFork::locateResources(data, *m_header, *m_map, type);
}

std::vector<std::string> HfsResourceFork::resources(std::string_view type,
                                                    const std::optional<std::string>& name) {
    const std::string data = m_loader();
    std::vector<std::string> found;
    for (const ResourceFork::Resource& resource : locateResources(type, data)) {
        if (name) {
            // A resource without a name cannot match a requested one.
            if (!resource.nameOffset) {
                continue;
            }
            const auto entry = m_map->names.find(*resource.nameOffset);
            if (entry == m_map->names.end() || entry->second != *name) {
                continue;
            }
        }
        if (auto bytes = ResourceFork::resourceData(data, *m_header, resource)) {
            found.push_back(std::move(*bytes));
        }
    }
    return found;
}

std::optional<std::string> HfsResourceFork::version() {
    const auto versions = resources("vers");
    if (versions.empty()) {
        return std::nullopt;
    }
    return ResourceFork::shortVersion(versions.front());
}

std::shared_ptr<HfsResourceFork> resourceFork(std::shared_ptr<const AppleAttributeView> view) {
    if (!view || !view->hasExtendedAttribute(ResourceForkAttributeName)) {
        return nullptr;
    }
    // The lambda holds its own share of the view, which keeps the view alive as long as the
    // reader.
    return std::make_shared<HfsResourceFork>(
        [view] { return view->extendedAttribute(ResourceForkAttributeName).value_or(std::string()); });
}
