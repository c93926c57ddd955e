// The order of a long list: long enough to be sorted in runs side by side and merged, it must come out as
// one stable sort would give it.
#include "ListWindow/RowOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Rows /list/<i>/n<k>: the folder gives each row's place in the list as made, the name repeats.
std::vector<std::shared_ptr<PathListItem>> longList(std::size_t count) {
    std::vector<std::shared_ptr<PathListItem>> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto row = PathListItem::placeholder(
            Path("/list/" + std::to_string(i) + "/n" + std::to_string((i * 7919) % 1000)));
        row->byteCount = std::int64_t(i % 3);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::size_t placeOf(const PathListItem& row) {
    const std::string path = row.fullPath();
    return std::stoul(path.substr(6, path.find('/', 6) - 6));
}

std::size_t numberOf(const PathListItem& row) {
    return std::stoul(std::string(row.name()).substr(1));
}

} // namespace

TEST(RowOrder, ALongListComesOutAsOneStableSortWouldGiveIt) {
    const std::size_t count = 300000;
    struct Case {
        const char* what;
        std::vector<RowSortDescriptor> descriptors;
        // The key the rows must be in order of; ties keep the order the rows were made in.
        std::function<std::tuple<long, long>(const PathListItem&)> key;
    } cases[] = {
        {"by name, numbers by value",
         {{"name", true}},
         [](const PathListItem& row) { return std::tuple<long, long>(long(numberOf(row)), 0); }},
        {"by size descending",
         {{"byteCount", false}},
         [](const PathListItem& row) { return std::tuple<long, long>(-row.byteCount, 0); }},
        {"by size, then name descending",
         {{"byteCount", true}, {"name", false}},
         [](const PathListItem& row) { return std::tuple<long, long>(row.byteCount, -long(numberOf(row))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rows = longList(count);
        sortRows(rows, c.descriptors);
        ASSERT_EQ(rows.size(), count);
        std::vector<bool> seen(count);
        std::size_t outOfOrder = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t place = placeOf(*rows[i]);
            ASSERT_FALSE(seen[place]) << "row " << place << " twice";
            seen[place] = true;
            if (i > 0) {
                const auto before = c.key(*rows[i - 1]), now = c.key(*rows[i]);
                if (before > now || (before == now && placeOf(*rows[i - 1]) > place)) {
                    ++outOfOrder;
                }
            }
        }
        EXPECT_EQ(outOfOrder, 0u);
    }
}
