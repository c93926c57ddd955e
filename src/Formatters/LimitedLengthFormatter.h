// A formatter that cuts texts to a maximum number of user-perceived characters.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class LimitedLengthFormatter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)

public:
    // A negative maximum counts as 0. There is deliberately no way to make one without a maximum.
    explicit LimitedLengthFormatter(int maxLength, QObject* parent = nullptr);

    int maxLength() const { return m_maxLength; }

    // A text of at most maxLength characters unchanged, a longer one cut to its first maxLength
    // characters (never inside one); anything that is not a text gives nothing.
    std::optional<QString> string(const QVariant& value) const;
    QString string(const QString& text) const;
    // Hands back the edited text itself; always succeeds.
    bool getObjectValue(QVariant& object, const QString& text, QString* errorDescription = nullptr) const;

private:
    const int m_maxLength;
};
