// The Linux catalogue source: the request's options mapped onto the walk.
#include "FindWindow/Search/CatalogueSource.h"

// Serves each search call as one step of a single walk: a call whose options carry the start bit
// begins a walk from the root, and every call then fetches the next candidates. The walker and the
// stop token are kept between calls, so later calls need only leave the start bit out.
LinuxCatalogueSource::LinuxCatalogueSource(Platform::CatalogueLimits limits, std::string mountInfoFile)
    : m_walker(limits), m_mountInfoFile(std::move(mountInfoFile)) {}

CatalogueReply LinuxCatalogueSource::search(const std::string& root, const SearchRequest& request,
                                            const NameFilter& prefilter,
                                            std::vector<CatalogueEntry>& entries) {
    if (request.options & SearchOptions::start) {
        Platform::CatalogueWalkOptions options;
        options.skipPackages = (request.options & SearchOptions::skipPackages) != 0;
        options.skipInvisible = (request.options & SearchOptions::skipInvisible) != 0;
        options.flagsForVisibility = request.wantsFinderInfo() && request.finderInfoForVisibility;
        options.flagsForPackages = request.wantsFinderInfo() && request.finderInfoForPackages;
        options.prefilter = prefilter;
        options.mountInfoFile = m_mountInfoFile;
        m_walker.start(root, std::move(options));
    }
    const CatalogueStatus status = m_walker.next(entries, m_stop);
    // The errno is read only after a failure; other replies carry 0.
    return {status, status == CatalogueStatus::failed ? m_walker.error() : 0};
}
