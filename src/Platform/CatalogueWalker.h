// The walk that stands in for a catalogue search: parallel walkers over one folder tree on one device,
// read with getdents64, delivering candidates in bounded calls.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Platform {

struct CatalogueEntry {
    // The full path as the file system names it; a folder's ends in "/".
    std::string path;
    // The entry's own name, without a final "/".
    std::string name;
    // The volume's file-system id (statfs f_fsid).
    std::array<std::int32_t, 2> volumeId{};
    // Finder flags, when they were read for this entry.
    std::optional<std::uint16_t> finderFlags;
    // A real folder, not a link to one.
    bool isFolder = false;
};

struct CatalogueLimits {
    std::size_t maxPerCall = 500;
    std::chrono::milliseconds budget{2000};
    // 0: one per processor, at most 8.
    unsigned walkerThreads = 0;
    // How many candidates the walkers may hold ready before they wait.
    std::size_t queueCapacity = 16384;
};

struct CatalogueWalkOptions {
    // A package is a candidate, its contents are not walked.
    bool skipPackages = false;
    // An invisible entry (dot name or flag) is dropped and, if a folder, not walked.
    bool skipInvisible = false;
    // Read Finder flags for candidates whose visibility or package state needs them.
    bool flagsForVisibility = false;
    bool flagsForPackages = false;
    // Candidates whose name fails this are dropped in the walkers; may be empty. Called on walker threads.
    std::function<bool(std::string_view name)> prefilter;
};

enum class CatalogueStatus { done, more, failed };

class CatalogueWalker {
public:
    explicit CatalogueWalker(CatalogueLimits limits = {});
    ~CatalogueWalker();
    CatalogueWalker(const CatalogueWalker&) = delete;
    CatalogueWalker& operator=(const CatalogueWalker&) = delete;

    // Opens the root (the root itself may be reached through a link) and starts the walkers; stops an
    // earlier walk first. Gives 0 or the errno of opening the root.
    int start(const std::string& root, CatalogueWalkOptions options);
    // Replaces `out` with at most maxPerCall candidates: waits until that many are ready, the walk is
    // over or the budget has run out. `done` once the walk is over and every candidate was given.
    CatalogueStatus next(std::vector<CatalogueEntry>& out);
    // Stops the walkers and joins them.
    void stop();

    const CatalogueLimits& limits() const { return m_limits; }

private:
    struct Shared;
    CatalogueLimits m_limits;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_threads;
};

} // namespace Platform
