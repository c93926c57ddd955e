// Sorting list rows: collation keys made once per row, in parallel, then one stable sort.
#include "ListWindow/RowOrder.h"

#include "ListWindow/RowJob.h"

#include <QThreadPool>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>

namespace {

enum class Key { isExpandable, name, creationDate, lastModifiedDate, byteCount, fullPath, childCount, none };

Key keyNamed(const std::string& key) {
    static const std::pair<const char*, Key> names[] = {
        {"isExpandable", Key::isExpandable}, {"name", Key::name},
        {"creationDate", Key::creationDate}, {"lastModifiedDate", Key::lastModifiedDate},
        {"byteCount", Key::byteCount},       {"fullPath", Key::fullPath},
        {"childCount", Key::childCount}};
    for (const auto& [name, value] : names) {
        if (key == name) {
            return value;
        }
    }
    return Key::none;
}

bool isText(Key key) {
    return key == Key::name || key == Key::fullPath;
}

// Runs work(begin, end) over [0, count) in chunks on the row workers, ahead of rows waiting to be built,
// the calling thread taking chunks too; returns once every chunk is done. A helper that starts late finds
// nothing left and only touches the shared counters.
void parallelChunks(std::size_t count, std::size_t grain,
                    const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t chunks = (count + grain - 1) / grain;
    if (chunks <= 1) {
        work(0, count);
        return;
    }
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::size_t done = 0;
        std::mutex mutex;
        std::condition_variable finished;
    };
    auto shared = std::make_shared<Shared>();
    const auto* job = &work;
    const auto run = [shared, job, chunks, count, grain] {
        for (std::size_t chunk; (chunk = shared->next.fetch_add(1)) < chunks;) {
            (*job)(chunk * grain, std::min(count, (chunk + 1) * grain));
            std::lock_guard lock(shared->mutex);
            if (++shared->done == chunks) {
                shared->finished.notify_all();
            }
        }
    };
    QThreadPool& pool = RowJob::pool();
    const std::size_t helpers =
        std::min<std::size_t>(std::size_t(std::max(1, pool.maxThreadCount())), chunks - 1);
    for (std::size_t i = 0; i < helpers; ++i) {
        pool.start(run, 2);
    }
    run();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == chunks; });
}

// The locale's collation with numbers compared by value; null when ICU has none.
std::unique_ptr<icu::Collator> makeCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !collator) {
        return nullptr;
    }
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

std::string textOf(Key key, const PathListItem& row) {
    return key == Key::name ? std::string(row.name()) : row.fullPath();
}

// One sort key per row: comparing two keys byte by byte gives the collation's order.
std::vector<std::string> collationKeys(Key key, const std::vector<std::shared_ptr<PathListItem>>& rows) {
    std::vector<std::string> keys(rows.size());
    const auto collator = makeCollator();
    parallelChunks(rows.size(), 2048, [&](std::size_t begin, std::size_t end) {
        // Each thread collates with its own copy.
        std::unique_ptr<icu::Collator> own(collator ? collator->clone() : nullptr);
        std::vector<std::uint8_t> buffer(256);
        for (std::size_t i = begin; i < end; ++i) {
            const std::string text = textOf(key, *rows[i]);
            if (!own) {
                keys[i] = text;
                continue;
            }
            const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
            int32_t length = own->getSortKey(unicode, buffer.data(), int32_t(buffer.size()));
            if (length > int32_t(buffer.size())) {
                buffer.resize(std::size_t(length));
                length = own->getSortKey(unicode, buffer.data(), int32_t(buffer.size()));
            }
            // The key ends in a zero byte, which no other byte of it is.
            keys[i].assign(reinterpret_cast<const char*>(buffer.data()),
                           std::size_t(std::max(0, length - 1)));
        }
    });
    return keys;
}

// Sorts stably: a long list in runs sorted side by side, then merged pairwise, each round's merges side
// by side; a merge keeps the left run's element first among equals, so the order is that of one stable
// sort.
template <typename Less> void stableSortInParallel(std::vector<std::uint32_t>& items, const Less& less) {
    constexpr std::size_t run = std::size_t(1) << 16;
    const std::size_t count = items.size();
    if (count <= run) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    const auto at = [](std::vector<std::uint32_t>& v, std::size_t i) {
        return v.begin() + std::ptrdiff_t(i);
    };
    parallelChunks(count, run, [&](std::size_t begin, std::size_t end) {
        std::stable_sort(at(items, begin), at(items, end), less);
    });
    std::vector<std::uint32_t> merged(count);
    for (std::size_t width = run; width < count; width *= 2) {
        const std::size_t pairs = (count + 2 * width - 1) / (2 * width);
        parallelChunks(pairs, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t pair = first; pair < last; ++pair) {
                const std::size_t low = pair * 2 * width;
                const std::size_t middle = std::min(count, low + width);
                const std::size_t high = std::min(count, low + 2 * width);
                std::merge(at(items, low), at(items, middle), at(items, middle), at(items, high),
                           at(merged, low), less);
            }
        });
        items.swap(merged);
    }
}

// A key that is not text, as one comparable value; an absent date comes before any date.
struct Value {
    std::int8_t present = 1;
    std::int64_t high = 0;
    std::int64_t low = 0;
    auto operator<=>(const Value&) const = default;
};

Value valueOf(Key key, const PathListItem& row) {
    switch (key) {
    case Key::isExpandable:
        return Value{1, row.isExpandable ? 1 : 0, 0};
    case Key::creationDate:
        return row.creationDate ? Value{1, row.creationDate->seconds, row.creationDate->nanoseconds}
                                : Value{0, 0, 0};
    case Key::lastModifiedDate:
        return Value{1, row.lastModifiedDate.seconds, row.lastModifiedDate.nanoseconds};
    case Key::byteCount:
        return Value{1, row.byteCount, 0};
    case Key::childCount:
        return Value{1, row.childCount, 0};
    default:
        return Value{};
    }
}

} // namespace

void sortRows(std::vector<std::shared_ptr<PathListItem>>& rows,
              const std::vector<RowSortDescriptor>& descriptors) {
    // Every key is worked out once per row into an array of its own, so that comparing reads no row.
    struct Order {
        Key key;
        bool ascending;
        std::vector<std::string> texts;
        std::vector<Value> values;
    };
    std::vector<Order> orders;
    for (const auto& descriptor : descriptors) {
        const Key key = keyNamed(descriptor.key);
        if (key != Key::none) {
            orders.push_back(Order{key, descriptor.ascending, {}, {}});
        }
    }
    if (orders.empty() || rows.size() < 2) {
        return;
    }
    for (auto& order : orders) {
        if (isText(order.key)) {
            order.texts = collationKeys(order.key, rows);
        } else {
            order.values.reserve(rows.size());
            for (const auto& row : rows) {
                order.values.push_back(valueOf(order.key, *row));
            }
        }
    }
    std::vector<std::uint32_t> permutation(rows.size());
    std::iota(permutation.begin(), permutation.end(), 0u);
    stableSortInParallel(permutation, [&](std::uint32_t a, std::uint32_t b) {
        for (const auto& order : orders) {
            if (isText(order.key)) {
                if (const int c = order.texts[a].compare(order.texts[b]); c != 0) {
                    return order.ascending ? c < 0 : c > 0;
                }
            } else if (const auto c = order.values[a] <=> order.values[b]; c != 0) {
                return order.ascending ? c < 0 : c > 0;
            }
        }
        return false;
    });
    std::vector<std::shared_ptr<PathListItem>> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t i : permutation) {
        sorted.push_back(std::move(rows[i]));
    }
    rows = std::move(sorted);
}
