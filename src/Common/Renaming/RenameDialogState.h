// The rename dialog's choices: the state its store folds, the events its controls send, and the rule
// built from them.
#pragma once

#include "Common/Renaming/CaseFormat.h"
#include "Common/Renaming/NameModification.h"
#include "Common/Renaming/RenamingStrategy.h"
#include "Store/Store.h"
#include "Utilities/Path.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The kind of change: replace text or characters, delete text or characters, none, or an expression.
struct ChangeMode {
    struct Replace {
        bool characters = false;
        bool operator==(const Replace&) const = default;
    };
    struct Delete {
        bool characters = false;
        bool operator==(const Delete&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Regex {
        bool operator==(const Regex&) const = default;
    };

    std::variant<Replace, Delete, None, Regex> value;

    static ChangeMode replace(bool characters) { return {Replace{characters}}; }
    static ChangeMode delete_(bool characters) { return {Delete{characters}}; }
    static ChangeMode none() { return {None{}}; }
    static ChangeMode regex() { return {Regex{}}; }

    bool operator==(const ChangeMode&) const = default;
};

struct RenameDialogState : StoreState {
    struct NameChangeModeUpdated : StoreEvent {
        explicit NameChangeModeUpdated(ChangeMode m) : mode(m) {}
        ChangeMode mode;
    };
    struct PatternUpdated : StoreEvent {
        explicit PatternUpdated(std::string v) : value(std::move(v)) {}
        std::string value;
    };
    // The dialog sends an empty replacement field as nothing.
    struct ReplacementValueUpdated : StoreEvent {
        explicit ReplacementValueUpdated(std::optional<std::string> v) : value(std::move(v)) {}
        std::optional<std::string> value;
    };
    struct ReplacementModeChanged : StoreEvent {
        explicit ReplacementModeChanged(ReplacementMode m) : mode(m) {}
        ReplacementMode mode;
    };
    struct MatchLocationsChanged : StoreEvent {
        explicit MatchLocationsChanged(MatchLocation l) : locations(l) {}
        MatchLocation locations;
    };
    struct PrefixChanged : StoreEvent {
        PrefixChanged(bool e, std::string p) : enabled(e), prefix(std::move(p)) {}
        bool enabled;
        std::string prefix;
    };
    struct SuffixChanged : StoreEvent {
        SuffixChanged(bool e, std::string s) : enabled(e), suffix(std::move(s)) {}
        bool enabled;
        std::string suffix;
    };
    struct TrimNameToggled : StoreEvent {
        explicit TrimNameToggled(bool e) : enabled(e) {}
        bool enabled;
    };
    struct MaxNameLengthUpdated : StoreEvent {
        explicit MaxNameLengthUpdated(std::optional<int> m) : maxLength(m) {}
        std::optional<int> maxLength;
    };
    struct CaseFormatChanged : StoreEvent {
        explicit CaseFormatChanged(std::optional<CaseFormat> f) : format(f) {}
        std::optional<CaseFormat> format;
    };
    struct CaseSensitivityToggled : StoreEvent {
        explicit CaseSensitivityToggled(bool e) : enabled(e) {}
        bool enabled;
    };
    struct ExtensionPreservationChanged : StoreEvent {
        explicit ExtensionPreservationChanged(bool p) : preserveExtension(p) {}
        bool preserveExtension;
    };

    // The "Validate new names" check box: whether the preview looks for names that would collide.
    struct NewNameValidationToggled : StoreEvent {
        explicit NewNameValidationToggled(bool e) : enabled(e) {}
        bool enabled;
    };

    RenameDialogState() = default;
    explicit RenameDialogState(std::vector<Path> items) : items(std::move(items)) {}

    std::vector<Path> items;
    ChangeMode mode = ChangeMode::replace(false);
    std::string pattern;
    std::optional<std::string> replacement;
    MatchLocation locations = MatchLocation::everywhere;
    ReplacementMode replacementMode = ReplacementMode::first;
    std::optional<std::string> prefix = std::string(); // on, adding nothing; nothing is off
    std::optional<std::string> suffix = std::string();
    std::optional<std::string> note; // never set or read
    bool isNoteAWarning = false;     // never set or read
    bool trimLength = false;
    std::optional<int> maxNameLength;
    bool caseSensitive = true;
    bool maintainCase = false; // no control changes it
    bool preserveExtensions = true;
    std::optional<CaseFormat> caseFormat;
    // No control changes these. The rename commands give every item its new name, folders as well as
    // files, so the dialog counts and previews them all.
    bool includeFiles = true;
    bool includeFolders = true;
    bool validateNewNames = true;

    RenameDialogState handle(const StoreEvent& event, Effects& effects) const;

    // Whether the choices make a usable change. A find text that does not compile is not valid, in the
    // same compilation the rule uses.
    bool isValid() const;
    // A new rule on every call; nothing when the choices are not valid or the rule refuses them (a
    // length limit below 8).
    std::shared_ptr<const RenamingStrategy> strategy() const;
};
