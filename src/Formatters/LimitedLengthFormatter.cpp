// Cutting texts at user-perceived character boundaries with ICU's character break iterator.
#include "Formatters/LimitedLengthFormatter.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

LimitedLengthFormatter::LimitedLengthFormatter(int maxLength, QObject* parent)
    : QObject(parent), m_maxLength(maxLength < 0 ? 0 : maxLength) {}

QString LimitedLengthFormatter::string(const QString& text) const {
    if (text.size() <= m_maxLength) {
        return text; // no character is shorter than one UTF-16 unit
    }
    const icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !characters) {
        // Without a break iterator the cut counts UTF-16 units, so it can fall inside a character.
        return text.left(m_maxLength);
    }
    characters->setText(unicode);
    int32_t end = characters->first();
    // Each step moves one boundary on from 0. With a maximum of 2, "e", a combining accent, "a"
    // and "b" have boundaries at 2, 3 and 4, so the cut falls at 3 and the accent stays with its
    // letter. A maximum of 0 leaves the end at 0.
    for (int counted = 0; counted < m_maxLength; ++counted) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            // The text has more units than the maximum but no more characters.
            return text;
        }
        end = next;
    }
    return text.left(end);
}

std::optional<QString> LimitedLengthFormatter::string(const QVariant& value) const {
    if (!value.isValid() || value.metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    return string(value.toString());
}

bool LimitedLengthFormatter::getObjectValue(QVariant& object, const QString& text, QString*) const {
    object = text;
    return true;
}
