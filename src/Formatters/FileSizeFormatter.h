// The text of a FileSize for size fields: "4.77 MB (5,000,000 bytes used)", or the byte count alone.
#pragma once

#include "Models/FileSize.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// The locale's grouped decimal form of a byte count, e.g. "6,216" in en_US: the one form of a byte count
// that every view shows.
QString groupedByteCount(std::int64_t bytes);

// The byte count in KB, MB or GB (never larger), 2 fraction digits rounded half-up in the current locale,
// final zeros of the fraction dropped: 1536 gives "1.5 KB", 1048576 gives "1 MB".
std::optional<QString> toSizeRepresentation(std::int64_t bytes);

class FileSizeFormatter : public QObject {
    Q_OBJECT
    // A null text stands for no nilReturnValue.
    Q_PROPERTY(QString nilReturnValue READ nilReturnValueText WRITE setNilReturnValueText)
    Q_PROPERTY(bool actualBytesOnly READ actualBytesOnly WRITE setActualBytesOnly)

public:
    explicit FileSizeFormatter(QObject* parent = nullptr);

    // The text shown for anything that is not a FileSize, including no value.
    const std::optional<QString>& nilReturnValue() const { return m_nilReturnValue; }
    void setNilReturnValue(std::optional<QString> value) { m_nilReturnValue = std::move(value); }
    bool actualBytesOnly() const { return m_actualBytesOnly; }
    void setActualBytesOnly(bool value) { m_actualBytesOnly = value; }

    // `value` holds a FileSize, or anything else (or nothing).
    std::optional<QString> string(const QVariant& value) const;
    QString string(const FileSize& size) const;
    // Hands back the edited text itself; always succeeds.
    bool getObjectValue(QVariant& object, const QString& text, QString* errorDescription = nullptr) const;

private:
    QString nilReturnValueText() const { return m_nilReturnValue.value_or(QString()); }
    void setNilReturnValueText(const QString& text) {
        m_nilReturnValue = text.isNull() ? std::nullopt : std::optional<QString>(text);
    }

    std::optional<QString> m_nilReturnValue;
    bool m_actualBytesOnly = false;
};
