// The name row's value field while it asks for a length: only empty text or a whole number of 0 or more.
#pragma once

#include <QValidator>

#include <functional>

class RestrictiveIntegerFormatter : public QValidator {
    Q_OBJECT

public:
    explicit RestrictiveIntegerFormatter(QObject* parent = nullptr);

    // Empty text or a base-10 integer of 0 or more is accepted; anything else beeps and is refused.
    bool isPartialStringValid(const QString& text) const;
    State validate(QString& input, int& pos) const override;

    // What a refused edit plays; the system beep unless replaced (tests count it).
    static void setBeep(std::function<void()> beep);
};
