// Where the engine gets its candidates: the stand-in for the catalogue search, one call at a time.
#pragma once

#include "FindWindow/Search/SearchRequest.h"
#include "Platform/CatalogueWalker.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

using CatalogueEntry = Platform::CatalogueEntry;
using CatalogueStatus = Platform::CatalogueStatus;

struct CatalogueReply {
    CatalogueStatus status = CatalogueStatus::done;
    int error = 0; // the errno when failed
};

// A test a source may apply to names before it hands candidates over; a pre-filter only.
using NameFilter = std::function<bool(std::string_view name)>;

class CatalogueSource {
public:
    virtual ~CatalogueSource() = default;
    // Replaces `entries` with the next candidates below `root`. The first call of a search carries
    // SearchOptions::start in `request.options`; later calls continue the same search.
    virtual CatalogueReply search(const std::string& root, const SearchRequest& request,
                                  const NameFilter& prefilter, std::vector<CatalogueEntry>& entries) = 0;
    // Asked for once, before the first call: a call that waits for candidates returns early once a stop
    // is requested.
    virtual void setStopToken(std::stop_token stop) { (void)stop; }
};

// Walks the root's subtree on the root's device; the mount points of mounts that may wait are learnt
// from the mount table and never asked anything. Its walkers stop when it is destroyed: joined, or let go
// when one is blocked in the kernel.
class LinuxCatalogueSource : public CatalogueSource {
public:
    explicit LinuxCatalogueSource(Platform::CatalogueLimits limits = {},
                                  std::string mountInfoFile = "/proc/self/mountinfo");
    CatalogueReply search(const std::string& root, const SearchRequest& request, const NameFilter& prefilter,
                          std::vector<CatalogueEntry>& entries) override;
    void setStopToken(std::stop_token stop) override { m_stop = std::move(stop); }

private:
    Platform::CatalogueWalker m_walker;
    std::string m_mountInfoFile;
    std::stop_token m_stop;
};

using CatalogueSourceFactory = std::function<std::unique_ptr<CatalogueSource>()>;
