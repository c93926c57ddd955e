// Splitting stored tag lists into names, and rewriting them without losing what was not changed.
#include "Parsers/TagList.h"

#include "Parsers/TextBytes.h"

#include <algorithm>
#include <set>

namespace {

// Takes off spaces only, not tabs or line breaks, and spaces inside the name stay. The result is a
// view into the caller's bytes, and a name made of spaces alone gives an empty view.
std::string_view trimmed(std::string_view name) {
    while (!name.empty() && name.front() == ' ') {
        name.remove_prefix(1);
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

// The entries of a tag text as stored, separators left out.
std::vector<std::string_view> xdgEntries(std::string_view text) {
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    // With `<=`, a text ending in a comma still yields its last, empty entry: for "a," the first
    // pass stores "a" and sets start to 2, which equals the size, so a second pass stores "" and
    // start becomes 3. An empty text likewise gives one empty entry, so callers have to skip empty
    // ones.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// Without a line break, find gives npos and substr takes the whole text, so "Red\n6" and "Red"
// both name "Red". The view points into `text`, which must outlive it.
std::string_view nameOf(const std::string& text) {
    return std::string_view(text).substr(0, text.find('\n'));
}

} // namespace

std::vector<std::string> userTagNames(const PlistValue& list) {
    std::vector<std::string> names;
    const PlistArray* array = list.array();
    if (!array) {
        return names;
    }
    for (const PlistValue& item : array->items) {
        if (const std::string* text = item.string()) {
            names.emplace_back(nameOf(*text));
        }
    }
    return names;
}

std::vector<std::string> userTagNames(const std::vector<std::optional<PlistValue>>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        if (const std::string* text = entry ? entry->string() : nullptr) {
            names.emplace_back(nameOf(*text));
        }
    }
    return names;
}

std::vector<KeptOrNewElement> keptUserTagEntries(const std::vector<std::optional<PlistValue>>& entries,
                                                 const std::vector<UserTag>& wanted) {
    std::vector<KeptOrNewElement> kept;
    // Names already in the result. The transparent comparator lets a string_view be looked up
    // without building a string.
    std::set<std::string, std::less<>> placed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string* text = entries[i] ? entries[i]->string() : nullptr;
        if (!text) {
            kept.emplace_back(i); // what cannot be read here is kept as it is
            continue;
        }
        const std::string_view name = nameOf(*text);
        const auto tag =
            std::find_if(wanted.begin(), wanted.end(), [&](const UserTag& t) { return t.name == name; });
        // The first stored entry of a name wins; a later one is dropped even when its number
        // differs.
        if (tag == wanted.end() || placed.contains(name)) {
            continue;
        }
        placed.emplace(name);
        // A tag without a colour here may have a number no label explains: it is kept.
        const bool recoloured = *text != tag->text && !tag->text.ends_with("\n0");
        // Stored "Red\n6" against wanted "Red\n2" is replaced by the new text, while against
        // wanted "Red\n0" it stays as the index of its stored element.
        if (recoloured) {
            kept.emplace_back(tag->text);
        } else {
            kept.emplace_back(i);
        }
    }
    for (const UserTag& tag : wanted) {
        if (!placed.contains(tag.name)) {
            // Marking the name here too keeps a name repeated in `wanted` from being added twice.
            placed.insert(tag.name);
            kept.emplace_back(tag.text);
        }
    }
    return kept;
}

std::vector<std::string> xdgTagNames(std::string_view text) {
    std::vector<std::string> names;
    for (const std::string_view entry : xdgEntries(text)) {
        const std::string_view name = trimmed(entry);
        if (!name.empty() && isValidUtf8(name)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::string xdgTagText(std::string_view stored, const std::vector<std::string>& wanted) {
    std::string text;
    std::set<std::string, std::less<>> placed;
    auto add = [&text](std::string_view entry) {
        if (!text.empty()) {
            text += ',';
        }
        text.append(entry);
    };
    for (const std::string_view entry :
         stored.empty() ? std::vector<std::string_view>{} : xdgEntries(stored)) {
        const std::string_view name = trimmed(entry);
        if (name.empty()) {
            continue;
        }
        if (!isValidUtf8(name)) {
            // Kept without entering `placed`, as it has no readable name to compare; repeated
            // entries of this kind all stay.
            add(entry);
            continue;
        }
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end() && !placed.contains(name)) {
            placed.emplace(name);
            // The untrimmed entry is added, so its spaces survive: stored "a, b,c" with wanted b
            // and d gives " b,d".
            add(entry);
        }
    }
    for (const std::string& name : wanted) {
        if (!placed.contains(name)) {
            placed.insert(name);
            add(name);
        }
    }
    return text;
}
