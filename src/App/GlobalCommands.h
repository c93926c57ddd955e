// The global file commands every store runs: the program's information window, the file manager's,
// open, list, copy, move, reveal, trash and a new find window.
#pragma once

#include "Store/Store.h"
#include "Utilities/Path.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

struct GlobalCommands : StoreCommand {
    using Paths = std::optional<std::vector<Path>>;

    // No paths means the store's selection, else each command's own fallback.
    struct FileInfo {
        Paths paths;
    };
    struct FinderInfo {
        Paths paths;
    };
    struct Open {
        Paths paths;
        std::optional<std::string> application;
    };
    struct List {
        Paths paths;
    };
    struct Copy {
        Paths paths;
    };
    struct Move {
        Paths paths;
    };
    struct Reveal {
        Paths paths;
    };
    struct Trash {
        Paths paths;
    };
    struct ShowSearch {};

    using Case = std::variant<FileInfo, FinderInfo, Open, List, Copy, Move, Reveal, Trash, ShowSearch>;
    Case value;

    explicit GlobalCommands(Case c) : value(std::move(c)) {}

    void run(const StoreState& state, AnyStore& store) const override;

    static CommandPtr fileInfo(Paths paths = std::nullopt);
    static CommandPtr finderInfo(Paths paths = std::nullopt);
    static CommandPtr open(Paths paths = std::nullopt, std::optional<std::string> application = std::nullopt);
    static CommandPtr list(Paths paths = std::nullopt);
    static CommandPtr copy(Paths paths = std::nullopt);
    static CommandPtr move(Paths paths = std::nullopt);
    static CommandPtr reveal(Paths paths = std::nullopt);
    static CommandPtr trash(Paths paths = std::nullopt);
    static CommandPtr showSearch();
};

// The text form of a state in log lines: its selection when it has one.
std::string logText(const StoreState& state);
