// The search loop and the per-entry tests, in their order.
#include "FindWindow/Search/SearchEngine.h"

#include "FindWindow/Search/SearchOutput.h"
#include "Parsers/FinderInfo.h"
#include "Parsers/TextBytes.h"
#include "Platform/Log.h"
#include "Platform/Package.h"
#include "Platform/PathText.h"

#include <QThreadPool>

#include <fmt/format.h>

#include <cstring>

namespace {

// The text after the last "."; empty without one, and a leading "." starts no extension.
std::string_view pathExtension(std::string_view name) {
    // "a.tar.gz" gives "gz"; ".profile" has its only dot at 0 and gives nothing; "name." gives
    // empty text too.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

std::string errorText(int error) {
    // strerrordesc_np returns null for a number it does not know, and a std::string must not be
    // built from null.
    const char* text = ::strerrordesc_np(error);
    return text ? text : fmt::format("Unknown error {}", error);
}

} // namespace

// The tests that look at the name alone: pure, so the walkers may run them ahead.
class EntryTests {
public:
    // Its own copy of the criteria: a walker that was let go may still ask it after the search ended.
    explicit EntryTests(const SearchDescriptor& criteria) : m_criteria(criteria) {
        if (m_criteria.name) {
            // The matcher asks whether to ignore case, the opposite of what the criterion stores,
            // hence the negation.
            m_name.emplace(m_criteria.name->options, !m_criteria.name->caseSensitive);
        }
        if (m_criteria.extension) {
            m_extension = nfc(m_criteria.extension->value);
        }
    }

    bool namePasses(std::string_view name) const {
        // NameMatcher::test requires valid UTF-8, so this comes first. A malformed name is refused
        // even by a negated criterion or when no criterion is set.
        if (!isValidUtf8(name)) {
            return false;
        }
        if (m_name) {
            const auto result = m_name->test(name);
            // A pattern that ran out of time decides nothing, negated or not.
            if (result == NameMatcher::Result::timedOut ||
                (result == NameMatcher::Result::match) == m_criteria.name->negate) {
                return false;
            }
        }
        if (m_criteria.extension) {
            const std::string_view extension = pathExtension(name);
            // ASCII text is already in NFC, so it skips the conversion. The comparison is exact,
            // so "TXT" and "txt" differ.
            const bool equal = isAscii(extension) ? extension == m_extension : nfc(extension) == m_extension;
            // Equal values mean refusal: a match with negate set, or a mismatch without it.
            if (equal == m_criteria.extension->negate) {
                return false;
            }
        }
        return true;
    }

private:
    const SearchDescriptor m_criteria;
    std::optional<NameMatcher> m_name;
    std::string m_extension; // NFC
};

SearchOperation::SearchOperation(std::string root, SearchDescriptor criteria, Callback callback,
                                 CatalogueSourceFactory source)
    : m_root(std::move(root)), m_criteria(std::move(criteria)), m_callback(std::move(callback)),
      m_source(std::move(source)) {}

// run() takes the handler out under the same mutex; one set after that point is stored but not
// called.
void SearchOperation::setCompletionHandler(std::function<void()> handler) {
    std::lock_guard lock(m_mutex);
    m_completion = std::move(handler);
}

void SearchOperation::enqueue(QThreadPool& queue) {
    // The captured pointer keeps the operation alive until run() returns, even if the caller drops
    // its own. shared_from_this() needs the operation to be owned by a shared_ptr already.
    queue.start([self = shared_from_this()] { self->run(); });
}

void SearchOperation::run() {
    // The exchange lets one caller through even when two threads arrive together.
    if (m_started.exchange(true)) {
        return;
    }
    if (!isCancelled()) {
        search();
    }
    std::function<void()> completion;
    {
        std::lock_guard lock(m_mutex);
        // Moved out under the lock but called after it is released, so the handler may call
        // isFinished() without deadlocking on m_mutex.
        completion = std::move(m_completion);
    }
    if (completion) {
        completion();
    }
    {
        std::lock_guard lock(m_mutex);
        // Set after the completion returns, so whoever waitUntilFinished() releases can rely on
        // the completion having run. A completion that itself waited here would block for good.
        m_finished = true;
    }
    m_finishedChanged.notify_all();
}

bool SearchOperation::isFinished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

void SearchOperation::waitUntilFinished() const {
    std::unique_lock lock(m_mutex);
    // The predicate covers an operation that finished before the wait began, as well as spurious
    // wake-ups.
    m_finishedChanged.wait(lock, [&] { return m_finished; });
}

// Fetches candidates call by call, tests each one and hands the accepted paths to the callback on
// this thread, until the source is done, fails or the operation is cancelled.
void SearchOperation::search() {
    SearchRequest request = buildSearchRequest(m_criteria);
    const auto shared = std::make_shared<const EntryTests>(m_criteria);
    const EntryTests& tests = *shared;
    // Captured by value, so a walker still holding the filter after this function returns also
    // keeps the tests alive.
    const NameFilter prefilter = [shared](std::string_view name) { return shared->namePasses(name); };
    std::unique_ptr<CatalogueSource> source =
        m_source ? m_source() : std::make_unique<LinuxCatalogueSource>();
    // Must precede the first search call, so that cancel() can wake a call that is waiting for
    // candidates.
    source->setStopToken(m_stop.get_token());
    std::vector<CatalogueEntry> entries;
    entries.reserve(request.maxMatches);
    for (;;) {
        const CatalogueReply reply = source->search(m_root, request, prefilter, entries);
        // A failure ends the search without testing this reply's entries; batches already
        // delivered stand.
        if (reply.status == CatalogueStatus::failed) {
            SearchOutput::write(fmt::format("searchfs() function failed with error {} - \"{}\"", reply.error,
                                            errorText(reply.error)));
            SearchOutput::write("");
            break;
        }
        if (!entries.empty()) {
            logDebug("search iteration finished. batchSize={}", entries.size());
            Batch batch;
            for (auto& entry : entries) {
                if (accepts(entry, tests)) {
                    // Moving the path out is harmless because the next call replaces the contents
                    // of entries.
                    batch.push_back(std::move(entry.path));
                }
            }
            if (!batch.empty()) {
                m_callback(std::move(batch));
            }
        }
        // Checked after the batch is delivered, because a reply marked done may still carry the
        // last candidates.
        if (reply.status == CatalogueStatus::done || isCancelled()) {
            break;
        }
        // With the start bit left on, the Linux source would begin the walk again at the root on
        // every call.
        request.options &= ~SearchOptions::start;
    }
    // The walkers stop before the completion runs: joined, or let go when blocked in the kernel.
    source.reset();
    request.releaseBuffers();
}

// Repeats the name tests because a source is free to ignore the prefilter, then applies those that
// need the path, the flags or the folder state.
bool SearchOperation::accepts(const CatalogueEntry& entry, const EntryTests& tests) const {
    if (!tests.namePasses(entry.name)) {
        return false;
    }
    if (entry.path.empty() || entry.path.size() > kLongestFullPath) {
        SearchOutput::write(fmt::format("failed to get full path. filesystemId=({}, {})", entry.volumeId[0],
                                        entry.volumeId[1]));
        return false;
    }
    // With root "/home/a", both "/home/a" and "/home/a/x" pass, while "/home/ab" fails because the
    // byte after the prefix is "b". Root "/" is exempt: "/usr" has "u", not a separator, after it.
    const std::string_view root = Platform::withoutFinalSeparators(m_root);
    const std::string_view path = entry.path;
    if (root != "/" && path != root &&
        !(path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/')) {
        return false;
    }
    // Without flags, 0 is used, so visibility then rests on the leading dot alone.
    const std::uint16_t flags = entry.finderFlags.value_or(0);
    const std::string_view name = Platform::lastComponent(path);
    // The condition asks whether a choice was made, not what it is: a stored false still filters,
    // keeping only visible items.
    if (m_criteria.invisible) {
        const bool invisible = (flags & FinderInfo::Flag::invisible) || name.starts_with('.');
        if (invisible != *m_criteria.invisible) {
            return false;
        }
    }
    if (m_criteria.isPackage && Platform::isPackage(entry.isFolder, name, flags) != *m_criteria.isPackage) {
        return false;
    }
    return true;
}

std::shared_ptr<SearchOperation> executeSearch(std::string root, SearchDescriptor criteria,
                                               SearchOperation::Callback callback,
                                               CatalogueSourceFactory source) {
    return std::make_shared<SearchOperation>(std::move(root), std::move(criteria), std::move(callback),
                                             std::move(source));
}
