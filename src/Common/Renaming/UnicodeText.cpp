// Text helpers for names held as UTF-8 bytes, on ICU's break iterators and normaliser.
#include "Common/Renaming/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/utext.h>

#include <memory>

namespace UnicodeText {
namespace {

// Byte offsets of the grapheme-cluster boundaries, 0 and the length included. Working on a UTF-8 UText
// keeps the offsets in bytes, so cuts never touch the bytes they keep.
std::vector<std::size_t> characterBoundaries(std::string_view utf8) {
    std::vector<std::size_t> boundaries{0};
    if (utf8.empty()) {
        return boundaries;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), int64_t(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
    if (U_SUCCESS(status)) {
        iterator->setText(text, status);
    }
    if (U_SUCCESS(status)) {
        for (int32_t p = iterator->next(); p != icu::BreakIterator::DONE; p = iterator->next()) {
            boundaries.push_back(std::size_t(p));
        }
    }
    iterator.reset();
    utext_close(text);
    if (boundaries.back() != utf8.size()) {
        // Only if ICU could not segment at all: treat the rest as one character rather than lose bytes.
        boundaries.push_back(utf8.size());
    }
    return boundaries;
}

} // namespace

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::vector<std::string> characters(std::string_view utf8) {
    const auto boundaries = characterBoundaries(utf8);
    std::vector<std::string> out;
    out.reserve(boundaries.size() - 1);
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        out.emplace_back(utf8.substr(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    return characterBoundaries(utf8).size() - 1;
}

std::string_view firstCharacters(std::string_view utf8, std::size_t count) {
    const auto boundaries = characterBoundaries(utf8);
    if (count + 1 >= boundaries.size()) {
        return utf8;
    }
    return utf8.substr(0, boundaries[count]);
}

} // namespace UnicodeText
