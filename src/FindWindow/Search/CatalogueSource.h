// Where the engine gets its candidates: the stand-in for the catalogue search, one call at a time.
#pragma once

#include "FindWindow/Search/SearchRequest.h"
#include "Platform/CatalogueWalker.h"

#include <functional>
#include <memory>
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
};

// Walks the root's subtree on the root's device. Its walkers stop and are joined when it is destroyed.
class LinuxCatalogueSource : public CatalogueSource {
public:
    explicit LinuxCatalogueSource(Platform::CatalogueLimits limits = {});
    CatalogueReply search(const std::string& root, const SearchRequest& request, const NameFilter& prefilter,
                          std::vector<CatalogueEntry>& entries) override;

private:
    Platform::CatalogueWalker m_walker;
};

using CatalogueSourceFactory = std::function<std::unique_ptr<CatalogueSource>()>;
