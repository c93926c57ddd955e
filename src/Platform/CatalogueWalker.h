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
#include <stop_token>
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
    // How long stop() waits for the walkers; one still inside a system call by then (a mount that does
    // not answer) is let go and ends by itself when the call returns.
    std::chrono::milliseconds stopWait{100};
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
    // It may outlive the walk: a walker that was let go still holds it.
    std::function<bool(std::string_view name)> prefilter;
    // Where the walk learns which entries are mount points it must not ask anything (a mount that may
    // wait on a server or a FUSE daemon): such an entry is a candidate, never opened, stat'ed or read.
    // The home folder's own mount counts as local.
    std::string mountInfoFile = "/proc/self/mountinfo";
};

enum class CatalogueStatus { done, more, failed };

class CatalogueWalker {
public:
    explicit CatalogueWalker(CatalogueLimits limits = {});
    ~CatalogueWalker();
    CatalogueWalker(const CatalogueWalker&) = delete;
    CatalogueWalker& operator=(const CatalogueWalker&) = delete;

    // Starts the walkers, the first of which opens the root (the root itself may be reached through a
    // link), so that a root that does not answer holds no caller; stops an earlier walk first.
    void start(const std::string& root, CatalogueWalkOptions options);
    // Replaces `out` with at most maxPerCall candidates: waits until that many are ready, the walk is
    // over, the budget has run out or a stop is asked for. `done` once the walk is over and every
    // candidate was given; `failed` when the root could not be opened (see error()).
    CatalogueStatus next(std::vector<CatalogueEntry>& out, std::stop_token stop = {});
    // The errno of opening the root, once next() said `failed`.
    int error() const;
    // Stops the walkers and joins them, waiting at most limits().stopWait: a walker still blocked in the
    // kernel then is let go.
    void stop();

    const CatalogueLimits& limits() const { return m_limits; }

private:
    struct Shared;
    CatalogueLimits m_limits;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::thread> m_threads;
};

} // namespace Platform
