// The Linux catalogue source: the request's options mapped onto the walk.
#include "FindWindow/Search/CatalogueSource.h"

// Adapts a search request to the walker. The call carrying the start flag translates the options
// and starts the walk, then falls through to fetch the first entries; later calls only fetch more,
// so a search must begin with that flag.
LinuxCatalogueSource::LinuxCatalogueSource(Platform::CatalogueLimits limits) : m_walker(limits) {}

CatalogueReply LinuxCatalogueSource::search(const std::string& root, const SearchRequest& request,
                                            const NameFilter& prefilter,
                                            std::vector<CatalogueEntry>& entries) {
    if (request.options & SearchOptions::start) {
        Platform::CatalogueWalkOptions options;
        options.skipPackages = (request.options & SearchOptions::skipPackages) != 0;
        options.skipInvisible = (request.options & SearchOptions::skipInvisible) != 0;
        // Flags are requested per purpose, and only if the request wants Finder info at all.
        options.flagsForVisibility = request.wantsFinderInfo() && request.finderInfoForVisibility;
        options.flagsForPackages = request.wantsFinderInfo() && request.finderInfoForPackages;
        options.prefilter = prefilter;
        if (const int error = m_walker.start(root, std::move(options))) {
            // Clearing keeps the previous call's entries from passing as results.
            entries.clear();
            return {CatalogueStatus::failed, error};
        }
    }
    return {m_walker.next(entries), 0};
}
