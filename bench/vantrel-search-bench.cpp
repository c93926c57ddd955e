// Runs one catalogue search and prints every matched path, one a line; engine lines go to standard error.
//
//   vantrel-search-bench ROOT [--contains TERM] [--ignore-case] [--invisible yes|no] [--no-package-contents]
#include "FindWindow/Search/SearchEngine.h"
#include "FindWindow/Search/SearchOutput.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns the command line into a SearchDescriptor, starts one search and blocks until it has
// finished. main reads every option first, then sets up the output sink and the stdout buffer
// before the search can write to either. A bad option returns through usage() with exit code 2,
// before a search exists.
int usage() {
    std::fputs("usage: vantrel-search-bench ROOT [--contains TERM] [--ignore-case] [--invisible yes|no] "
               "[--no-package-contents]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string root = argv[1];
    std::optional<std::string> term;
    bool ignoreCase = false;
    SearchDescriptor criteria;
    criteria.includePackageContents = true;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that lacks its value fails the bounds test and falls through to usage(): with
        // "ROOT --contains", i is 2 and argc is 3.
        if (arg == "--contains" && i + 1 < argc) {
            term = argv[++i];
        } else if (arg == "--ignore-case") {
            ignoreCase = true;
        } else if (arg == "--invisible" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            if (value != "yes" && value != "no") {
                return usage();
            }
            criteria.invisible = value == "yes";
        } else if (arg == "--no-package-contents") {
            criteria.includePackageContents = false;
        } else {
            return usage();
        }
    }
    // Built after the loop because it needs both the term and the case flag, which may come in
    // either order.
    if (term) {
        criteria.name = SearchDescriptor::NameCriterion{
            !ignoreCase, NameSearchOption::Contains{{*term}, BooleanOperator::and_}, false};
    }

    SearchOutput::setSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });
    static char buffer[1 << 20];
    // Has to come before the first write to stdout. The buffer is static because stdio still uses
    // it when main has returned.
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    const auto operation = executeSearch(root, criteria, [](SearchOperation::Batch batch) {
        for (const auto& path : batch) {
            std::string_view shown = path;
            // Drops one final separator, but keeps a path that is just "/".
            if (shown.size() > 1 && shown.back() == '/') {
                shown.remove_suffix(1);
            }
            std::fwrite(shown.data(), 1, shown.size(), stdout);
            std::fputc('\n', stdout);
        }
    });
    operation->enqueue();
    operation->waitUntilFinished();
    std::fflush(stdout);
    return 0;
}
