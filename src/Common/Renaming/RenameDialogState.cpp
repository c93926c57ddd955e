// Folding the rename dialog's events, its validity and the rule built from its choices.
#include "Common/Renaming/RenameDialogState.h"

#include "Common/Renaming/BasicRenamingStrategy.h"
#include "Common/Renaming/RenamingPattern.h"
#include "Common/Renaming/UnicodeText.h"

// Folds one event into a copy of the state, judges whether the choices are complete, and builds
// the renaming rule from them. The current state is left untouched, and an event of no known kind
// gives back an equal copy. strategy() asks isValid() first and relies on it when it dereferences
// the replacement, so loosening one means revisiting the other. The rule's own validation then has
// the last word.
RenameDialogState RenameDialogState::handle(const StoreEvent& event, Effects& effects) const {
    RenameDialogState next = *this;
    if (auto* e = dynamic_cast<const NameChangeModeUpdated*>(&event)) {
        next.mode = e->mode;
        // After a switch to Delete and back, Replace and Regex are invalid until a new replacement
        // value arrives.
        if (std::holds_alternative<ChangeMode::Delete>(e->mode.value)) {
            next.replacement.reset();
        }
    } else if (auto* e = dynamic_cast<const PatternUpdated*>(&event)) {
        next.pattern = e->value;
    } else if (auto* e = dynamic_cast<const ReplacementValueUpdated*>(&event)) {
        next.replacement = e->value;
    } else if (auto* e = dynamic_cast<const ReplacementModeChanged*>(&event)) {
        next.replacementMode = e->mode;
    } else if (auto* e = dynamic_cast<const MatchLocationsChanged*>(&event)) {
        next.locations = e->locations;
    } else if (auto* e = dynamic_cast<const PrefixChanged*>(&event)) {
        // Disabling discards the text, so the event that enables it again must carry the prefix.
        next.prefix = e->enabled ? std::optional(e->prefix) : std::nullopt;
    } else if (auto* e = dynamic_cast<const SuffixChanged*>(&event)) {
        next.suffix = e->enabled ? std::optional(e->suffix) : std::nullopt;
    } else if (auto* e = dynamic_cast<const TrimNameToggled*>(&event)) {
        next.trimLength = e->enabled;
    } else if (auto* e = dynamic_cast<const MaxNameLengthUpdated*>(&event)) {
        // Clearing the field switches the limit off but remembers it for the check box.
        if (e->maxLength) {
            // A length of 20 sets the limit and turns it on; clearing the field turns it off but
            // keeps 20, which ticking the box brings back.
            next.maxNameLength = e->maxLength;
            next.trimLength = true;
        } else {
            next.trimLength = false;
        }
    } else if (auto* e = dynamic_cast<const CaseFormatChanged*>(&event)) {
        next.caseFormat = e->format;
    } else if (auto* e = dynamic_cast<const CaseSensitivityToggled*>(&event)) {
        next.caseSensitive = e->enabled;
    } else if (auto* e = dynamic_cast<const ExtensionPreservationChanged*>(&event)) {
        next.preserveExtensions = e->preserveExtension;
    } else if (auto* e = dynamic_cast<const NewNameValidationToggled*>(&event)) {
        next.validateNewNames = e->enabled;
    }
    return next;
}

bool RenameDialogState::isValid() const {
    if (auto* replace = std::get_if<ChangeMode::Replace>(&mode.value)) {
        if (pattern.empty() || !replacement) {
            return false;
        }
        if (replace->characters) {
            // Characters are paired by position, so "ab" with "xy" is valid and "ab" with "x" is
            // not.
            return UnicodeText::characterCount(pattern) == UnicodeText::characterCount(*replacement);
        }
        return !replacement->empty() &&
               RenamingPattern::compileFind(pattern, locations, caseSensitive).has_value();
    }
    if (auto* deletion = std::get_if<ChangeMode::Delete>(&mode.value)) {
        if (pattern.empty()) {
            return false;
        }
        return deletion->characters ||
               RenamingPattern::compileFind(pattern, locations, caseSensitive).has_value();
    }
    if (std::holds_alternative<ChangeMode::Regex>(mode.value)) {
        // An empty replacement is accepted here, unlike in a text replace, but an unset one is
        // not. The compiled expression is dropped; strategy() compiles its own with the chosen
        // case sensitivity.
        return replacement && RenamingPattern::compile(pattern, true).has_value();
    }
    // Without a change of the base the choices are complete, so a prefix or a case alone can make
    // a rule.
    return true;
}

std::shared_ptr<const RenamingStrategy> RenameDialogState::strategy() const {
    if (!isValid()) {
        return nullptr;
    }
    auto rule = std::make_shared<BasicRenamingStrategy>();
    rule->applyToFiles = includeFiles;
    rule->applyToDirectories = includeFolders;
    rule->caseSensitive = caseSensitive;
    if (auto* replace = std::get_if<ChangeMode::Replace>(&mode.value)) {
        // For characters, "ab" and "xy" are split into the pairs a to x and b to y, and the
        // replacement mode and location are not passed on.
        rule->name =
            replace->characters
                ? NameModification::replaceCharacters(UnicodeText::characters(pattern),
                                                      UnicodeText::characters(*replacement), maintainCase)
                : NameModification::replace(pattern, *replacement, replacementMode, locations);
    } else if (auto* deletion = std::get_if<ChangeMode::Delete>(&mode.value)) {
        // Deleting text is a replace with nothing, so mode and location still count: deleting the
        // first "copy" anywhere in "copy of copy" leaves " of copy".
        rule->name = deletion->characters
                         ? NameModification::deleteCharacters(UnicodeText::characters(pattern))
                         : NameModification::replace(pattern, std::string(), replacementMode, locations);
    } else if (std::holds_alternative<ChangeMode::Regex>(mode.value)) {
        auto expression = RenamingPattern::compile(pattern, caseSensitive);
        if (!expression) {
            return nullptr;
        }
        rule->name = NameModification::regex(*expression, *replacement, replacementMode);
    }
    rule->prefix = prefix;
    rule->suffix = suffix;
    rule->preserveExtensions = preserveExtensions;
    // The remembered length reaches the rule only while the limit is on; otherwise the rule has
    // none.
    if (trimLength) {
        rule->maxLength = maxNameLength;
    }
    rule->caseFormat = caseFormat;
    // Refuses what isValid() does not look at: a limit of 5 gives no rule, even with complete
    // choices.
    if (!rule->validate()) {
        return nullptr;
    }
    return rule;
}
