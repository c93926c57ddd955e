// The application store's commands for requests from menus and toolbars; each forwards to the matching
// global file command on the same store.
#pragma once

#include "App/GlobalCommands.h"

#include <variant>

struct MenuCommand : StoreCommand {
    struct List {
        GlobalCommands::Paths paths;
    };
    struct FileInfo {};
    struct FinderInfo {};

    using Case = std::variant<List, FileInfo, FinderInfo>;
    Case value;

    explicit MenuCommand(Case c) : value(std::move(c)) {}

    void run(const StoreState& state, AnyStore& store) const override;

    static CommandPtr list(GlobalCommands::Paths paths = std::nullopt);
    static CommandPtr fileInfo();
    static CommandPtr finderInfo();
};
