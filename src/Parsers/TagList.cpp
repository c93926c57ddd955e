// Splitting stored tag lists into names.
#include "Parsers/TagList.h"

#include "Parsers/MacRoman.h"

// Reduces two stored tag forms to plain names, in stored order: an array of texts cut at the first
// line break, and one comma-separated text trimmed of spaces. A text without a line break is kept
// whole.
std::vector<std::string> userTagNames(const PlistValue& list) {
    std::vector<std::string> names;
    const PlistArray* array = list.array();
    if (!array) {
        return names;
    }
    for (const PlistValue& item : array->items) {
        const std::string* text = item.string();
        if (!text) {
            continue;
        }
        names.push_back(text->substr(0, text->find('\n')));
    }
    return names;
}

std::vector<std::string> xdgTagNames(std::string_view text) {
    std::vector<std::string> names;
    if (!isValidUtf8(text)) {
        return names;
    }
    std::size_t start = 0;
    // The bound includes the size itself, so a trailing comma yields one last empty piece, which
    // is dropped; start then passes the size and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view name = text.substr(start, end - start);
        while (!name.empty() && name.front() == ' ') {
            name.remove_prefix(1);
        }
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        if (!name.empty()) {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}
