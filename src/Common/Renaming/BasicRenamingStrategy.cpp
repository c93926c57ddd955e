// The renaming rule's validation and its ordered steps from an old name to a new one.
#include "Common/Renaming/BasicRenamingStrategy.h"

#include "Common/Renaming/RenamingPattern.h"
#include "Common/Renaming/UnicodeText.h"

#include <fmt/format.h>

#include <unicode/locid.h>

#include <algorithm>
#include <set>

namespace {

// Turns one old name into a new one in a fixed order: split off the extension, change the base,
// add prefix and suffix, cut to length, put the extension back, change the case, check the
// outcome. Failures come back as Error values; those from compiling or running a pattern are
// passed on unchanged. Applying a rule does not run validate(), so a caller that wants its limits
// enforced must call that first. The deadline reaches only the pattern-based changes.
constexpr std::size_t kMaxNameBytes = 255;

std::unexpected<Error> failure(BasicRenamingStrategy::FailureCode code, std::string text) {
    return std::unexpected(Error{"renaming", code, std::move(text)});
}

} // namespace

// A rule must never move an item into another folder or onto a name the file system refuses.
std::optional<std::string> singleNameProblem(const std::string& name) {
    if (name.empty()) {
        return "the new name is empty";
    }
    if (name == "." || name == "..") {
        return fmt::format("the new name \"{}\" is not allowed", name);
    }
    if (name.find('/') != std::string::npos) {
        return "the new name contains \"/\"";
    }
    if (name.find('\0') != std::string::npos) {
        return "the new name contains a NUL character";
    }
    // size() counts bytes, not characters: 128 composed "é" take two bytes each in UTF-8, 256 in
    // all, and are refused.
    if (name.size() > kMaxNameBytes) {
        return fmt::format("the new name is longer than {} bytes", kMaxNameBytes);
    }
    return std::nullopt;
}

namespace {

// The base as bytes when nothing matched, so untouched text keeps its exact bytes.
std::expected<std::string, Error> replaceIn(const std::string& base, const icu::RegexPattern& pattern,
                                            const std::string& template_, ReplacementMode mode,
                                            RenamingStrategy::Deadline deadline) {
    auto replaced = RenamingPattern::replaceMatches(pattern, UnicodeText::toUnicode(base),
                                                    UnicodeText::toUnicode(template_), mode, deadline);
    // There are three outcomes: an error, an empty optional when nothing matched, or the replaced
    // text, hence the double dereference below.
    if (!replaced) {
        return std::unexpected(replaced.error());
    }
    return *replaced ? UnicodeText::toUtf8(**replaced) : base;
}

// Characters compare by their canonical composition, so a decomposed "é" in the name is the "é" typed.
std::string withoutCharacters(const std::string& text, const std::set<std::string>& composedCharacters) {
    std::string out;
    for (const auto& c : UnicodeText::characters(text)) {
        // The set must already hold composed forms, or a decomposed entry would match nothing.
        // Composition serves the comparison alone: a kept character is appended with its own
        // bytes.
        if (!composedCharacters.contains(nfc(c))) {
            out += c;
        }
    }
    return out;
}

// Replaces each occurrence, whatever the rule's replacement mode, and compares exactly: "a" does
// not match "A", even in a rule that is not case sensitive.
std::string withCharacterReplaced(const std::string& text, const std::string& find, const std::string& by) {
    const std::string key = nfc(find);
    std::string out;
    for (const auto& c : UnicodeText::characters(text)) {
        out += nfc(c) == key ? by : c;
    }
    return out;
}

std::expected<std::string, Error> changedBase(const NameModification& modification, const std::string& base,
                                              bool caseSensitive, RenamingStrategy::Deadline deadline) {
    using M = NameModification;
    if (auto* replace = std::get_if<M::Replace>(&modification.value)) {
        auto pattern = RenamingPattern::compileFind(replace->find, replace->location, caseSensitive);
        if (!pattern) {
            return std::unexpected(pattern.error());
        }
        return replaceIn(base, **pattern, replace->replacement, replace->mode, deadline);
    }
    if (auto* regex = std::get_if<M::Regex>(&modification.value)) {
        // A modification without an expression leaves the base as it was instead of failing.
        if (!regex->expression) {
            return base;
        }
        return replaceIn(base, *regex->expression, regex->template_, regex->mode, deadline);
    }
    if (auto* pairs = std::get_if<M::ReplaceCharacters>(&modification.value)) {
        // Pair after pair, each on the result of the one before: (a, b) then (b, c) turns a into c.
        std::string out = base;
        // Lists of unequal length are refused by validate(), but that may not have run, so the
        // shorter list bounds the index.
        const std::size_t count = std::min(pairs->finds.size(), pairs->replacements.size());
        for (std::size_t i = 0; i < count; ++i) {
            out = withCharacterReplaced(out, pairs->finds[i], pairs->replacements[i]);
        }
        return out;
    }
    if (auto* deletion = std::get_if<M::DeleteCharacters>(&modification.value)) {
        std::set<std::string> composed;
        for (const auto& c : deletion->characters) {
            composed.insert(nfc(c));
        }
        return withoutCharacters(base, composed);
    }
    return base;
}

// Results depend on the process's default locale: under a Turkish one, "i" uppercases to a dotted
// capital. The length can change too, as "ß" becomes "SS".
std::string withCase(const std::string& text, CaseFormat format) {
    icu::UnicodeString unicode = UnicodeText::toUnicode(text);
    const icu::Locale& locale = icu::Locale::getDefault();
    switch (format) {
    case CaseFormat::lower:
        unicode.toLower(locale);
        break;
    case CaseFormat::upper:
        unicode.toUpper(locale);
        break;
    case CaseFormat::title:
        // No iterator given: ICU uses the locale's word breaks.
        unicode.toTitle(nullptr, locale);
        break;
    }
    return UnicodeText::toUtf8(unicode);
}

} // namespace

// A missing limit passes, and so does 8. A find text that does not compile also passes here and
// fails in applyBefore() instead.
bool BasicRenamingStrategy::validate() const {
    if (maxLength && *maxLength < 8) {
        return false;
    }
    if (auto* pairs = std::get_if<NameModification::ReplaceCharacters>(&name.value)) {
        return pairs->finds.size() == pairs->replacements.size() && !pairs->finds.empty();
    }
    if (auto* deletion = std::get_if<NameModification::DeleteCharacters>(&name.value)) {
        return !deletion->characters.empty();
    }
    return true;
}

std::expected<std::string, Error> BasicRenamingStrategy::apply(const std::string& fileName) const {
    return applyBefore(fileName, Deadline::max());
}

std::expected<std::string, Error> BasicRenamingStrategy::applyBefore(const std::string& fileName,
                                                                     Deadline deadline) const {
    // Comes before any other step, since all of them treat the bytes as UTF-8 text.
    if (!isValidUtf8(fileName)) {
        return failure(nameNotUtf8, "the name is not valid UTF-8");
    }

    // A "." that is the name's first character (a hidden file's) starts no extension.
    const std::size_t dot = fileName.rfind('.');
    // The last dot decides: "archive.tar.gz" has the extension "gz" and the base "archive.tar",
    // while ".profile" has no extension.
    const bool hasExtension = dot != std::string::npos && dot != 0;
    const std::string extension = hasExtension ? fileName.substr(dot + 1) : std::string();
    const bool keepsExtension = hasExtension && preserveExtensions;
    // When the extension is not preserved, the base is the whole name, so a find can match the dot
    // and what follows it.
    const std::string base = keepsExtension ? fileName.substr(0, dot) : fileName;

    auto changed = changedBase(name, base, caseSensitive, deadline);
    if (!changed) {
        return std::unexpected(changed.error());
    }
    // Joined before the cut below, so prefix and suffix count toward the limit and the suffix is
    // the first to be shortened.
    std::string result = prefix.value_or("") + *changed + suffix.value_or("");

    if (keepsExtension) {
        if (maxLength) {
            // The limit covers the extension and its dot: with 10 and "jpg", room is 10 - 3 - 1 =
            // 6, and "holiday.jpg" becomes "holida.jpg". The arithmetic is signed because a long
            // extension can make it negative, which would wrap to a huge value in std::size_t.
            // Without positive room the text is left uncut.
            const long room = long(*maxLength) - long(UnicodeText::characterCount(extension)) - 1;
            if (room > 0) {
                result = UnicodeText::firstCharacters(result, std::size_t(room));
            }
        }
        result += '.';
        result += extension;
    } else if (maxLength) {
        // A negative limit is raised to 0 before the conversion to an unsigned size. The resulting
        // empty name is refused at the end.
        result = UnicodeText::firstCharacters(result, std::size_t(std::max(0, *maxLength)));
    }

    // Works on the joined name, so a preserved extension changes case as well: lower turns
    // "Photo.JPG" into "photo.jpg".
    if (caseFormat) {
        result = withCase(result, *caseFormat);
    }

    // Must stay last: a prefix, a replacement or the case change can bring in a "/" or push the
    // name past the byte limit.
    if (auto problem = singleNameProblem(result)) {
        return failure(resultNotAName, *problem);
    }
    return result;
}
