// Folder totals: the size walk against a plain std::filesystem walk over the same generated tree, as a
// ratio measured in the same run (best of several rounds each).
#include "Platform/FolderWalk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Times two ways of totalling a tree and checks that they agree. main builds the tree with
// makeTree unless a path is given, then passes each walk to bestSeconds and compares the last
// totals. The generated tree spreads 2000 folders over 40 parents, 50 in each, and a folder holds
// files of 0 to 19 bytes, 190 in all, so both walks should find 380000 bytes.
void makeTree(const fs::path& root, int folders, int filesPerFolder) {
    for (int f = 0; f < folders; ++f) {
        const fs::path folder = root / ("f" + std::to_string(f % 40)) / ("g" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            std::ofstream(folder / ("file" + std::to_string(i) + ".txt"))
                << std::string(static_cast<std::size_t>(i), 'x');
        }
        fs::create_symlink(folder / "file1.txt", folder / "link");
    }
}

std::int64_t peerTotal(const fs::path& root) {
    std::int64_t total = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // is_regular_file follows links, so without the is_symlink test the link to the 1-byte
        // file1.txt would be counted again in each folder.
        if (it->is_regular_file(error) && !it->is_symlink(error)) {
            total += static_cast<std::int64_t>(it->file_size(error));
        }
    }
    return total;
}

template <typename F> double bestSeconds(F&& run, int rounds) {
    // Starts above any plausible time, so the first round replaces it.
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    char templ[] = "/tmp/vantrel-bench-XXXXXX";
    if (!::mkdtemp(templ)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(templ) / "tree";
    if (argc <= 1) {
        makeTree(root, 2000, 20);
    }
    std::int64_t ours = 0;
    std::int64_t peer = 0;
    // A failed walk becomes -1, which matches no real total and so leads to exit code 2.
    const double oursSeconds = bestSeconds(
        [&] { ours = Platform::regularFilesSize(root.string(), "user.com.apple.ResourceFork").value_or(-1); },
        5);
    const double peerSeconds = bestSeconds([&] { peer = peerTotal(root); }, 5);
    std::printf("folder size walk: %lld bytes in %.4f s; std::filesystem walk: %lld bytes in %.4f s; "
                "ratio ours/peer %.2f\n",
                static_cast<long long>(ours), oursSeconds, static_cast<long long>(peer), peerSeconds,
                oursSeconds / peerSeconds);
    std::error_code ignored;
    // Removes only the temporary folder; a tree named on the command line stays.
    fs::remove_all(templ, ignored);
    return ours == peer ? 0 : 2;
}
