// Prints a folder's total size in bytes, the number the info window shows before it is formatted, as its
// last line. bench/folder-size-vs-du times it against du -sb.
//
//   vantrel-folder-size-bench ROOT
#include "Utilities/AttributeViews.h"
#include "Utilities/FileSystem.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-folder-size-bench ROOT\n", stderr);
        return 2;
    }
    const Path root{std::string(argv[1])};
    const auto basic = FileSystems::default_().basicAttributes(root);
    if (!basic || !basic->isDirectory()) {
        std::fprintf(stderr, "vantrel-folder-size-bench: %s is no readable folder\n", argv[1]);
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(basic->totalSize().actual));
    return 0;
}
