// Menu commands as global file commands.
#include "MainMenu/MenuCommands.h"

// Turns a menu request into the matching global file command, dispatched on the same store that
// ran it; the state is not consulted. Whatever is neither a list nor a file-information request
// becomes the Finder-information command.
void MenuCommand::run(const StoreState&, AnyStore& store) const {
    if (const auto* list = std::get_if<List>(&value)) {
        store.dispatch(GlobalCommands::list(list->paths));
    } else if (std::holds_alternative<FileInfo>(value)) {
        store.dispatch(GlobalCommands::fileInfo());
    } else {
        store.dispatch(GlobalCommands::finderInfo());
    }
}

CommandPtr MenuCommand::list(GlobalCommands::Paths paths) {
    return std::make_shared<MenuCommand>(List{std::move(paths)});
}
CommandPtr MenuCommand::fileInfo() {
    return std::make_shared<MenuCommand>(FileInfo{});
}
CommandPtr MenuCommand::finderInfo() {
    return std::make_shared<MenuCommand>(FinderInfo{});
}
