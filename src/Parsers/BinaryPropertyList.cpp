// Binary property lists: objects are read by index through the offset table; an object may be shared by
// several containers, so the expansion is counted as it goes.
#include "Parsers/BinaryPropertyList.h"

#include "Parsers/MacRoman.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Object offsets below this would point into the "bplist00" signature, so readTable() refuses
// them.
constexpr std::size_t kHeaderSize = 8;
// The trailer as read here: six bytes passed over, the offset width at 6, the reference width at
// 7, then three 8-byte numbers at 8, 16 and 24 for the object count, the top object's index and
// the table's position.
constexpr std::size_t kTrailerSize = 32;
// Shared objects can make the result larger than the input; these bound it.
constexpr std::size_t kMaxNodes = 1 << 18;
// Counts the payload of texts and data, charged again each time a shared object is expanded.
constexpr std::size_t kMaxExpandedBytes = 16u << 20;

// Big-endian: the bytes 01 02 with width 2 give 258. Nothing is checked here, so callers must
// first establish that the range lies inside the buffer and that the width is at most 8.
std::uint64_t readUnsigned(std::string_view b, std::size_t at, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    }
    return v;
}

// Reads objects on demand. document() or topArray() must come first, since they load the offset
// table that element() and the accessors use. The reader keeps only a view, so the bytes must
// outlive it.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : m_bytes(bytes) {}

    std::optional<PlistValue> document() {
        if (!readTable()) {
            return std::nullopt;
        }
        return object(m_top, 0);
    }

    // The element references of the top object when it is an array.
    std::optional<std::vector<std::uint64_t>> topArray() {
        if (!readTable()) {
            return std::nullopt;
        }
        // readTable() has ensured that the top index is in the table and that its offset lies in
        // the object area, so the marker byte can be read without another check.
        std::size_t at = m_offsets[m_top];
        const auto marker = static_cast<unsigned char>(m_bytes[at++]);
        // Only a true array counts here; a set (0xC) is refused, although read() expands both
        // alike.
        if ((marker >> 4) != 0xA) {
            return std::nullopt;
        }
        const auto n = count(at, marker & 0xF);
        return n ? references(at, *n) : std::nullopt;
    }

    // One element of the top array, read on its own.
    std::optional<PlistValue> element(std::uint64_t ref) {
        // Each element gets a fresh allowance, so a huge one cannot use up that of the elements
        // after it. Depth starts at 1 because the element already sits inside the top array.
        m_nodes = 0;
        m_expanded = 0;
        return object(ref, 1);
    }

    std::size_t objectCount() const { return m_offsets.size(); }
    std::size_t objectsEnd() const { return m_objectsEnd; }
    std::size_t offsetOf(std::size_t index) const { return m_offsets[index]; }
    std::size_t refSize() const { return m_refSize; }

private:
    bool readTable() {
        if (m_bytes.size() < kHeaderSize + kTrailerSize || !m_bytes.starts_with("bplist00")) {
            return false;
        }
        const std::size_t trailer = m_bytes.size() - kTrailerSize;
        m_offsetSize = static_cast<unsigned char>(m_bytes[trailer + 6]);
        m_refSize = static_cast<unsigned char>(m_bytes[trailer + 7]);
        const std::uint64_t count = readUnsigned(m_bytes, trailer + 8, 8);
        const std::uint64_t top = readUnsigned(m_bytes, trailer + 16, 8);
        const std::uint64_t tableOffset = readUnsigned(m_bytes, trailer + 24, 8);
        // The order matters: the count is held to the input's size before it is multiplied by a
        // width of at most 8, so the product cannot overflow, and the table's position is held to
        // the trailer before the subtraction. With the trailer at 22 and the table at 20, three
        // one-byte offsets are refused because only two bytes lie between.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || count == 0 ||
            count > m_bytes.size() || top >= count || tableOffset < kHeaderSize || tableOffset > trailer ||
            count * m_offsetSize > trailer - tableOffset) {
            return false;
        }
        m_top = top;
        // Objects may occupy only the bytes between the header and the table; later bounds checks
        // measure against this end, not the end of the input.
        m_objectsEnd = static_cast<std::size_t>(tableOffset);
        m_offsets.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < m_offsets.size(); ++i) {
            const std::uint64_t offset = readUnsigned(m_bytes, m_objectsEnd + i * m_offsetSize, m_offsetSize);
            // One bad offset refuses the whole list, even if no object refers to it. In return,
            // every stored offset has a readable marker byte.
            if (offset < kHeaderSize || offset >= m_objectsEnd) {
                return false;
            }
            m_offsets[i] = static_cast<std::size_t>(offset);
        }
        m_visiting.assign(m_offsets.size(), false);
        return true;
    }

    // Compares by subtraction because at + length could wrap around for a huge length taken from
    // the input.
    bool has(std::size_t at, std::uint64_t length) const {
        return at <= m_objectsEnd && length <= m_objectsEnd - at;
    }

    // The count of a container or string: the marker's low nibble, or an integer object after it.
    std::optional<std::uint64_t> count(std::size_t& at, unsigned low) const {
        // Low values 0 to 14 are the count itself; 15 says that an integer object follows.
        if (low != 0xF) {
            return low;
        }
        if (!has(at, 1)) {
            return std::nullopt;
        }
        const auto marker = static_cast<unsigned char>(m_bytes[at]);
        // The nibble is an exponent, so 0, 1, 2 and 3 mean 1, 2, 4 and 8 bytes; anything wider is
        // refused below.
        const std::size_t width = std::size_t{1} << (marker & 0xF);
        if ((marker >> 4) != 0x1 || width > 8 || !has(at + 1, width)) {
            return std::nullopt;
        }
        const std::uint64_t n = readUnsigned(m_bytes, at + 1, width);
        // Moves the caller's position to the payload. For a text starting 5F 10 14, the position
        // goes from the 10 to just after the 14, and the count is 20. On failure it stays put.
        at += 1 + width;
        return n;
    }

    // Called once for each object expanded, with the bytes its payload may take; containers charge
    // 0 and are bounded by the object count. Once it returns false, the failure passes up through
    // every enclosing container.
    bool spend(std::uint64_t bytes) {
        ++m_nodes;
        m_expanded += bytes;
        return m_nodes <= kMaxNodes && m_expanded <= kMaxExpandedBytes;
    }

    std::optional<std::vector<std::uint64_t>> references(std::size_t at, std::uint64_t n) const {
        // Holding n to the object area first keeps n times the reference width from overflowing,
        // and also limits the allocation below to what the input can hold. The references
        // themselves are not checked here; object() does that.
        if (n > m_objectsEnd || !has(at, n * m_refSize)) {
            return std::nullopt;
        }
        std::vector<std::uint64_t> refs(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < refs.size(); ++i) {
            refs[i] = readUnsigned(m_bytes, at + i * m_refSize, m_refSize);
        }
        return refs;
    }

    // An object is flagged only while it is being expanded, so meeting the flag means it contains
    // itself. The flag is cleared on failure too, which lets siblings share an object and lets
    // element() go on after a damaged one.
    std::optional<PlistValue> object(std::uint64_t index, std::size_t depth) {
        if (index >= m_offsets.size() || depth > kPlistMaxDepth || m_visiting[index]) {
            return std::nullopt;
        }
        m_visiting[index] = true;
        auto value = read(m_offsets[index], depth);
        m_visiting[index] = false;
        return value;
    }

    // The high nibble of the marker selects the kind, the low one its size or variant. Each case
    // checks that the payload fits before it charges the allowance and reads.
    std::optional<PlistValue> read(std::size_t at, std::size_t depth) {
        const auto marker = static_cast<unsigned char>(m_bytes[at++]);
        const unsigned high = marker >> 4;
        const unsigned low = marker & 0xF;
        switch (high) {
        case 0x0:
            // 8 is false and 9 is true; the other simple values, null among them, are refused.
            if ((low == 0x8 || low == 0x9) && spend(0)) {
                return PlistValue{low == 0x9};
            }
            return std::nullopt;
        case 0x1: {
            // 1, 2 and 4 bytes are unsigned, 8 signed; of 16 the low 8 are kept.
            const std::size_t width = std::size_t{1} << low;
            if (low > 4 || !has(at, width) || !spend(0)) {
                return std::nullopt;
            }
            // A 16-byte integer starts 8 bytes further on, at its low half. Values narrower than 8
            // bytes are not sign-extended: the single byte FF gives 255, while eight bytes of FF
            // give -1.
            const std::size_t from = width > 8 ? at + width - 8 : at;
            return PlistValue{static_cast<std::int64_t>(readUnsigned(m_bytes, from, width > 8 ? 8 : width))};
        }
        case 0x2: {
            if ((low != 2 && low != 3) || !has(at, std::size_t{1} << low) || !spend(0)) {
                return std::nullopt;
            }
            return PlistValue{real(at, low)};
        }
        case 0x3:
            if (low != 3 || !has(at, 8) || !spend(0)) {
                return std::nullopt;
            }
            return PlistValue{PlistDate{real(at, 3)}};
        case 0x4:
        case 0x5:
        case 0x7: {
            // Data, ASCII and UTF-8 texts share one layout, with a count in bytes; they differ
            // only in the check and the type that follow.
            const auto n = count(at, low);
            if (!n || !has(at, *n) || !spend(*n)) {
                return std::nullopt;
            }
            std::string bytes(m_bytes.substr(at, static_cast<std::size_t>(*n)));
            if (high == 0x4) {
                return PlistValue{PlistData{std::move(bytes)}};
            }
            // A byte of 0x80 or above in an ASCII text makes it unreadable; no other encoding is
            // tried.
            const bool valid = high == 0x5
                                   ? std::all_of(bytes.begin(), bytes.end(),
                                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; })
                                   : isValidUtf8(bytes);
            if (!valid) {
                return std::nullopt;
            }
            return PlistValue{std::move(bytes)};
        }
        case 0x6: {
            const auto n = count(at, low);
            // The count is in 16-bit units, so the payload takes twice as many bytes. Three bytes
            // per unit is the most UTF-8 can need: a surrogate pair makes 4 bytes out of two
            // units. The first comparison keeps both products from overflowing.
            if (!n || *n > m_objectsEnd || !has(at, *n * 2) || !spend(*n * 3)) {
                return std::nullopt;
            }
            return utf16(at, static_cast<std::size_t>(*n));
        }
        case 0x8:
            if (!has(at, low + 1u) || low > 7 || !spend(0)) {
                return std::nullopt;
            }
            // A UID is 1 to 8 bytes wide, the low nibble plus one, and comes out as an ordinary
            // integer.
            return PlistValue{static_cast<std::int64_t>(readUnsigned(m_bytes, at, low + 1u))};
        case 0xA:
        case 0xC: {
            // Sets become arrays in stored order, with duplicates kept.
            const auto n = count(at, low);
            const auto refs = n ? references(at, *n) : std::nullopt;
            if (!refs || !spend(0)) {
                return std::nullopt;
            }
            PlistArray array;
            array.items.reserve(refs->size());
            for (const std::uint64_t ref : *refs) {
                auto item = object(ref, depth + 1);
                // A single unreadable item makes the whole container unreadable; only
                // parseBinaryPropertyListArray() tolerates gaps, and only at the top level.
                if (!item) {
                    return std::nullopt;
                }
                array.items.push_back(std::move(*item));
            }
            return PlistValue{std::move(array)};
        }
        case 0xD: {
            const auto n = count(at, low);
            const auto keys = n ? references(at, *n) : std::nullopt;
            // All key references come first, then all value references. With two entries and
            // one-byte references, the keys are at offsets 0 and 1 and the values at 2 and 3.
            const auto values = keys ? references(at + keys->size() * m_refSize, *n) : std::nullopt;
            if (!values || !spend(0)) {
                return std::nullopt;
            }
            PlistDictionary dictionary;
            dictionary.entries.reserve(keys->size());
            for (std::size_t i = 0; i < keys->size(); ++i) {
                auto key = object((*keys)[i], depth + 1);
                // Keys must be texts. Repeated keys are not merged: each pair becomes an entry of
                // its own, in stored order.
                if (!key || !key->string()) {
                    return std::nullopt;
                }
                auto value = object((*values)[i], depth + 1);
                if (!value) {
                    return std::nullopt;
                }
                dictionary.entries.push_back(
                    {std::move(std::get<std::string>(key->value)), std::move(*value)});
            }
            return PlistValue{std::move(dictionary)};
        }
        default:
            return std::nullopt;
        }
    }

    double real(std::size_t at, unsigned low) const {
        if (low == 2) {
            // The 4-byte form is reinterpreted as a float and then widened to double on return.
            return std::bit_cast<float>(static_cast<std::uint32_t>(readUnsigned(m_bytes, at, 4)));
        }
        return std::bit_cast<double>(readUnsigned(m_bytes, at, 8));
    }

    std::optional<PlistValue> utf16(std::size_t at, std::size_t units) const {
        std::string out;
        out.reserve(units);
        for (std::size_t i = 0; i < units; ++i) {
            char32_t c = static_cast<char32_t>(readUnsigned(m_bytes, at + 2 * i, 2));
            // A high surrogate joins with the low one after it: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600. The extra increment skips the second unit.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
                const auto next = static_cast<char32_t>(readUnsigned(m_bytes, at + 2 * (i + 1), 2));
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                    ++i;
                }
            }
            // Whatever is still in the surrogate range has no partner, such as a high one at the
            // end or a low one on its own. It has no UTF-8 form, so the text is refused.
            if (c >= 0xD800 && c <= 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(out, c);
        }
        return PlistValue{std::move(out)};
    }

    std::string_view m_bytes;
    std::uint64_t m_top = 0;
    std::size_t m_offsetSize = 0;
    std::size_t m_refSize = 0;
    std::size_t m_objectsEnd = 0;
    // Positions by object index; references in containers are indexes into this.
    std::vector<std::size_t> m_offsets;
    // One flag per object, set along the path now being expanded.
    std::vector<bool> m_visiting;
    std::size_t m_nodes = 0;
    std::uint64_t m_expanded = 0;
};

// The inverse of readUnsigned(): 258 with width 2 is written as 01 02. Bits beyond the width are
// dropped silently, so callers choose a width that holds the value.
void appendUnsigned(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A marker with its count: in the low nibble, or as an integer object after it.
void appendMarker(std::string& out, unsigned high, std::uint64_t count) {
    // A count of 15 already needs the long form, because the nibble 0xF announces a following
    // integer. For high nibble 5, a count of 14 is 5E, and 300 is 5F 11 01 2C.
    if (count < 15) {
        out += static_cast<char>((high << 4) | count);
        return;
    }
    out += static_cast<char>((high << 4) | 0xF);
    const unsigned power = count <= 0xFF ? 0 : count <= 0xFFFF ? 1 : count <= 0xFFFFFFFF ? 2 : 3;
    out += static_cast<char>(0x10 | power);
    appendUnsigned(out, count, std::size_t{1} << power);
}

// A text as an ASCII string object, or else UTF-16 big-endian.
void appendText(std::string& out, std::string_view text) {
    // An empty text passes this test and becomes the single byte 50.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        appendMarker(out, 0x5, text.size());
        out.append(text);
        return;
    }
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte alone decides the length, which relies on the text being UTF-8. E2 82 AC
        // has length 3 and gives 0x20AC. The second loop condition keeps a sequence cut off at the
        // end from being read past the text.
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t code = c & (length == 1 ? 0x7F : length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length;
        // Beyond 16 bits the code is split into two surrogates of 10 bits each, the reverse of the
        // joining in utf16().
        if (code >= 0x10000) {
            code -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (code >> 10));
            units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    // The count is in units, not bytes, as read() expects for this marker.
    appendMarker(out, 0x6, units.size());
    for (const char16_t unit : units) {
        appendUnsigned(out, unit, 2);
    }
}

} // namespace

std::optional<std::vector<std::optional<PlistValue>>> parseBinaryPropertyListArray(std::string_view bytes) {
    if (bytes.size() > kPlistMaxInput) {
        return std::nullopt;
    }
    BinaryReader reader(bytes);
    const auto refs = reader.topArray();
    if (!refs) {
        return std::nullopt;
    }
    std::vector<std::optional<PlistValue>> elements;
    elements.reserve(refs->size());
    // A failed element still takes its slot, so positions here match the indexes that
    // withBinaryPropertyListArray() accepts.
    for (const std::uint64_t ref : *refs) {
        elements.push_back(reader.element(ref));
    }
    return elements;
}

std::optional<std::string> withBinaryPropertyListArray(std::string_view bytes,
                                                       const std::vector<KeptOrNewElement>& elements) {
    BinaryReader reader(bytes);
    const auto refs = reader.topArray();
    if (!refs || bytes.size() > kPlistMaxInput) {
        return std::nullopt;
    }
    // Every object stays where it is, so the kept elements and what they refer to keep their bytes; the
    // new texts and the new top array follow them, and the old top array is left unreferenced.
    std::string out(bytes.substr(0, reader.objectsEnd()));
    // The object area is copied from byte 0, so old offsets and indexes stay valid as they are;
    // new objects are numbered from the old count upwards.
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < reader.objectCount(); ++i) {
        offsets.push_back(reader.offsetOf(i));
    }
    std::vector<std::uint64_t> top;
    for (const KeptOrNewElement& element : elements) {
        if (const auto* kept = std::get_if<std::size_t>(&element)) {
            if (*kept >= refs->size()) {
                return std::nullopt;
            }
            // Only the reference is copied, so an old element can be moved, or kept more than
            // once, without duplicating its bytes.
            top.push_back((*refs)[*kept]);
            continue;
        }
        // Index and position are both taken before the text is appended, as they must name where
        // it begins.
        top.push_back(offsets.size());
        offsets.push_back(out.size());
        appendText(out, std::get<std::string>(element));
    }
    // With one-byte references at most 256 objects can be told apart, indexes 0 to 255. The + 1 in
    // the test below counts the new top array, which is not in the offsets yet. Eight-byte
    // references skip the test, as a shift by 64 would be undefined.
    const std::size_t refSize = reader.refSize();
    // The kept containers refer with the old width: the objects must stay countable in it.
    if (refSize < 8 && offsets.size() + 1 > (std::uint64_t{1} << (8 * refSize))) {
        return std::nullopt;
    }
    const std::uint64_t topIndex = offsets.size();
    offsets.push_back(out.size());
    appendMarker(out, 0xA, top.size());
    for (const std::uint64_t ref : top) {
        appendUnsigned(out, ref, refSize);
    }
    const std::uint64_t tableOffset = out.size();
    // The old offset width may be too narrow for the grown object area, so it is chosen anew.
    // Every offset is smaller than the table's position, so a width that holds the latter holds
    // them all: a table at 0x120 takes 2 bytes.
    const std::size_t offsetSize = tableOffset <= 0xFF         ? 1
                                   : tableOffset <= 0xFFFF     ? 2
                                   : tableOffset <= 0xFFFFFFFF ? 4
                                                               : 8;
    for (const std::size_t offset : offsets) {
        appendUnsigned(out, offset, offsetSize);
    }
    // The 32-byte trailer, in the layout that readTable() expects: six zero bytes, the two widths,
    // then the count, the top index and the table's position in 8 bytes each.
    out.append(6, '\0');
    out += static_cast<char>(offsetSize);
    out += static_cast<char>(refSize);
    appendUnsigned(out, offsets.size(), 8);
    appendUnsigned(out, topIndex, 8);
    appendUnsigned(out, tableOffset, 8);
    // A longer result would be refused by the parsing functions here, which apply the same limit.
    if (out.size() > kPlistMaxInput) {
        return std::nullopt;
    }
    return out;
}

std::optional<PlistValue> parseBinaryPropertyList(std::string_view bytes) {
    // Tested before the offset table is allocated, since its size follows from the input.
    if (bytes.size() > kPlistMaxInput) {
        return std::nullopt;
    }
    return BinaryReader(bytes).document();
}
