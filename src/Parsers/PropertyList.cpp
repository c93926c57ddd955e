// The text-form property-list reader and the one-line description of a value.
#include "Parsers/PropertyList.h"
#include "Parsers/TextBytes.h"

#include "Parsers/MacRoman.h"

#include <algorithm>
#include <charconv>

// Reads text-form property lists by recursive descent and prints values as one line. The reader's
// functions share one cursor: peek() moves it over white space and comments to the next character,
// and the function that recognises a character steps past it. Size, byte-order mark and UTF-8 are
// dealt with before the reader starts. Printing walks the value with a visitor that appends to a
// single string. Lookup scans the entries in order, so the first of several equal keys wins, and
// the result points into the dictionary.
const PlistValue* PlistDictionary::find(std::string_view key) const {
    for (const auto& [name, value] : entries) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

// Both directions use this set: the reader ends a bare word at the first character outside it, and
// the description quotes a text that holds one.
bool isUnquotedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '/' || c == ':' || c == '.' || c == '-' || c == '+';
}

class TextReader {
public:
    explicit TextReader(std::string_view text) : m_text(text) {}

    std::optional<PlistValue> document() {
        auto value = parseValue(0);
        // White space and comments may follow the value, but anything else, such as a second
        // value, refuses the document.
        if (!value || !skipSpace() || m_at != m_text.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    // Skips white space and comments; false on a comment that never ends.
    bool skipSpace() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_at;
            } else if (m_text.substr(m_at, 2) == "//") {
                const auto end = m_text.find('\n', m_at);
                m_at = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (m_text.substr(m_at, 2) == "/*") {
                const auto end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos) {
                    return false;
                }
                m_at = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool peek(char& c) {
        // The end of the text and an unclosed comment look the same to callers, which treat both
        // as failure.
        if (!skipSpace() || m_at >= m_text.size()) {
            return false;
        }
        c = m_text[m_at];
        return true;
    }

    std::optional<PlistValue> parseValue(std::size_t depth) {
        char c = 0;
        // Testing the depth on entry bounds the recursion, and with it the stack. The root is at
        // depth 0, and a value at exactly the limit is still read.
        if (depth > kPlistMaxDepth || !peek(c)) {
            return std::nullopt;
        }
        if (c == '{') {
            return parseDictionary(depth);
        }
        if (c == '(') {
            return parseArray(depth);
        }
        if (c == '<') {
            return parseData();
        }
        // Whatever does not open a container or data is a string: 12 is read as the text "12", not
        // as a number.
        auto text = parseString();
        if (!text) {
            return std::nullopt;
        }
        return PlistValue{std::move(*text)};
    }

    std::optional<PlistValue> parseDictionary(std::size_t depth) {
        // parseValue() has seen the brace but left it unread, so it is stepped over here.
        ++m_at;
        PlistDictionary dictionary;
        for (;;) {
            char c = 0;
            if (!peek(c)) {
                return std::nullopt;
            }
            if (c == '}') {
                ++m_at;
                return PlistValue{std::move(dictionary)};
            }
            auto key = parseString();
            if (!key || !peek(c) || c != '=') {
                return std::nullopt;
            }
            ++m_at;
            auto value = parseValue(depth + 1);
            // The semicolon is required after the last pair too: {a = 1;} is read and {a = 1} is
            // refused.
            if (!value || !peek(c) || c != ';') {
                return std::nullopt;
            }
            ++m_at;
            // A repeated key is stored again rather than replacing the earlier one.
            dictionary.entries.push_back({std::move(*key), std::move(*value)});
        }
    }

    std::optional<PlistValue> parseArray(std::size_t depth) {
        ++m_at;
        PlistArray array;
        for (;;) {
            char c = 0;
            if (!peek(c)) {
                return std::nullopt;
            }
            if (c == ')') {
                ++m_at;
                return PlistValue{std::move(array)};
            }
            auto value = parseValue(depth + 1);
            if (!value || !peek(c)) {
                return std::nullopt;
            }
            array.items.push_back(std::move(*value));
            // After a comma the loop may find the closing bracket, so (a, b,) is read as two
            // items. Two values without a comma between them are refused.
            if (c == ',') {
                ++m_at;
            } else if (c != ')') {
                return std::nullopt;
            }
        }
    }

    std::optional<PlistValue> parseData() {
        ++m_at;
        PlistData data;
        // Holds the first digit of a byte until the second arrives; -1 means that none is waiting.
        int high = -1;
        for (;;) {
            char c = 0;
            // Going through peek() allows spaces and comments between digits, even within one
            // byte.
            if (!peek(c)) {
                return std::nullopt;
            }
            ++m_at;
            if (c == '>') {
                // A digit left waiting means an odd number of them, as in <0a1>.
                if (high >= 0) {
                    return std::nullopt;
                }
                return PlistValue{std::move(data)};
            }
            const int digit = hexDigitValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            if (high < 0) {
                high = digit;
            } else {
                data.bytes += static_cast<char>((high << 4) | digit);
                high = -1;
            }
        }
    }

    std::optional<std::string> parseString() {
        char c = 0;
        if (!peek(c)) {
            return std::nullopt;
        }
        if (c == '"' || c == '\'') {
            return parseQuoted(c);
        }
        const std::size_t start = m_at;
        // Comments are not looked for inside a word, and the slash is a word character, so a//b is
        // one string.
        while (m_at < m_text.size() && isUnquotedCharacter(m_text[m_at])) {
            ++m_at;
        }
        // Without this test a stray character such as ")" would give an empty string and leave the
        // cursor where it was.
        if (m_at == start) {
            return std::nullopt;
        }
        return std::string(m_text.substr(start, m_at - start));
    }

    std::optional<std::string> parseQuoted(char quote) {
        ++m_at;
        std::string out;
        // A high surrogate from a \U escape, kept until the next character shows whether its
        // partner follows; 0 means none.
        char16_t pendingHigh = 0;
        auto flushHigh = [&] {
            if (pendingHigh) {
                // A high surrogate without its partner becomes the replacement character, as UTF-8
                // cannot hold it.
                appendUtf8(out, 0xFFFD);
                pendingHigh = 0;
            }
        };
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == quote) {
                flushHigh();
                return out;
            }
            if (c != '\\') {
                flushHigh();
                // Bytes are copied singly. A character of several bytes comes through whole,
                // because none of its bytes can equal the quote or the backslash, which are ASCII.
                out += c;
                continue;
            }
            if (m_at >= m_text.size()) {
                return std::nullopt;
            }
            const char e = m_text[m_at++];
            if (e == 'U') {
                char16_t unit = 0;
                int digits = 0;
                // One to four digits are taken, stopping early at a character that is not
                // hexadecimal: \U41 before a space gives "A".
                while (digits < 4 && m_at < m_text.size() && hexDigitValue(m_text[m_at]) >= 0) {
                    unit = static_cast<char16_t>((unit << 4) | hexDigitValue(m_text[m_at++]));
                    ++digits;
                }
                if (digits == 0) {
                    return std::nullopt;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A second high surrogate in a row replaces the waiting one, which is written
                    // as the replacement character first.
                    flushHigh();
                    pendingHigh = unit;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    if (pendingHigh) {
                        // For \Ud83d\Ude00 this is 0x10000 + (0x3D << 10) + 0x200, which is
                        // U+1F600.
                        appendUtf8(out, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (unit - 0xDC00));
                        pendingHigh = 0;
                    } else {
                        appendUtf8(out, 0xFFFD);
                    }
                } else {
                    flushHigh();
                    appendUtf8(out, unit);
                }
                continue;
            }
            // Any other escape also parts a waiting high surrogate from a possible partner.
            flushHigh();
            if (e >= '0' && e <= '7') {
                // Octal escapes name one byte, taken as Latin-1 so that the text stays UTF-8.
                int value = e - '0';
                // Up to two more octal digits are taken: \101 is 65, or "A", while \18 is the byte
                // 1 followed by the character "8".
                for (int k = 0; k < 2 && m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '7';
                     ++k) {
                    value = value * 8 + (m_text[m_at++] - '0');
                }
                // Three digits can reach 511, so only the low eight bits are kept: \777 gives 255,
                // written as the two UTF-8 bytes of U+00FF.
                appendUtf8(out, static_cast<char32_t>(value & 0xFF));
                continue;
            }
            switch (e) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            // The quotes and the backslash stand for themselves here, and an unknown escape just
            // loses its backslash.
            default:
                out += e;
                break;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Declared ahead because the visitor calls it for nested values, while its body needs the complete
// visitor.
void describe(const PlistValue& value, std::string& out);

void describeString(const std::string& text, std::string& out) {
    // An empty text is quoted, as it would otherwise leave no trace in the line.
    if (!text.empty() && std::all_of(text.begin(), text.end(), isUnquotedCharacter)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Other characters, including those beyond ASCII, are written unchanged.
            out += c;
            break;
        }
    }
    out += '"';
}

template <typename Number> void describeNumber(Number n, std::string& out) {
    // A 64-bit integer takes at most 20 characters and the shortest exact form of a double at most
    // 24, so the buffer suffices.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, result.ptr);
}

struct Describer {
    std::string& out;
    void operator()(const std::string& s) const { describeString(s, out); }
    void operator()(std::int64_t n) const { describeNumber(n, out); }
    void operator()(double d) const { describeNumber(d, out); }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(const PlistDate& d) const { describeNumber(d.seconds, out); }
    void operator()(const PlistData& data) const {
        static constexpr char kHex[] = "0123456789abcdef";
        out += '<';
        for (const char c : data.bytes) {
            const auto byte = static_cast<unsigned char>(c);
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
        out += '>';
    }
    void operator()(const PlistArray& array) const {
        out += '(';
        for (std::size_t i = 0; i < array.items.size(); ++i) {
            if (i) {
                out += ", ";
            }
            describe(array.items[i], out);
        }
        out += ')';
    }
    void operator()(const PlistDictionary& dictionary) const {
        // Pointers are sorted instead of entries, which leaves the dictionary in its stored order
        // and copies no values.
        std::vector<const PlistEntry*> sorted;
        sorted.reserve(dictionary.entries.size());
        for (const auto& entry : dictionary.entries) {
            sorted.push_back(&entry);
        }
        // Sorting by key makes the line independent of the stored order, except that equal keys
        // stay in the order in which they were stored.
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->key < b->key; });
        out += '{';
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i) {
                // Each pair ends in its own semicolon, so only a space separates them: {a = 1; b =
                // 2;}.
                out += ' ';
            }
            describeString(sorted[i]->key, out);
            out += " = ";
            describe(sorted[i]->value, out);
            out += ';';
        }
        out += '}';
    }
};

void describe(const PlistValue& value, std::string& out) {
    std::visit(Describer{out}, value.value);
}

} // namespace

std::optional<PlistValue> parseTextPropertyList(std::string_view bytes) {
    if (bytes.size() > kPlistMaxInput) {
        return std::nullopt;
    }
    // The mark is dropped here because the reader does not count it as white space and would
    // refuse the document.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    // Checked once for the whole input, which is why the reader can copy bytes without looking at
    // them again.
    if (!isValidUtf8(bytes)) {
        return std::nullopt;
    }
    return TextReader(bytes).document();
}

std::string plistDescription(const PlistValue& value) {
    std::string out;
    describe(value, out);
    return out;
}
