// The name row: reading the kind of test from the pop-up's title and the terms from the value field.
#include "FindWindow/RowControllers/NameRow.h"

#include "FindWindow/FindEvents.h"
#include "FindWindow/RowControllers/RestrictiveIntegerFormatter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <unicode/regex.h>

namespace {

// Reads the name row's controls and sends one complete name criterion to the store. Clicks and
// pop-up choices are handled at once, typing through the debouncer, and all of them end in
// somethingChanged. The pop-up's title decides the kind of test, how several terms are joined and
// whether the test is negated, so its wording is part of the logic. Length mode swaps the field's
// validator and is remembered in a flag that the key filter also reads.
bool isOn(const QCheckBox* box) {
    return box && box->isChecked();
}

std::vector<std::string> termsOf(const QString& text) {
    std::vector<std::string> terms;
    // Splitting always gives at least one part: an empty field yields one empty term, so taking
    // the first term later is valid.
    for (const QString& line : text.split(u'\n')) {
        terms.push_back(line.toStdString());
    }
    return terms;
}

} // namespace

NameRow::NameRow(QCheckBox* enabledCheckbox, QComboBox* searchTypePopup, QLineEdit* valueTextField,
                 QCheckBox* caseSensitiveCheckbox, QObject* parent)
    : QObject(parent), m_enabledCheckbox(enabledCheckbox), m_searchTypePopup(searchTypePopup),
      m_valueTextField(valueTextField), m_caseSensitiveCheckbox(caseSensitiveCheckbox) {
    connect(enabledCheckbox, &QCheckBox::clicked, this,
            [this, enabledCheckbox] { somethingChanged(enabledCheckbox); });
    connect(caseSensitiveCheckbox, &QCheckBox::clicked, this,
            [this, caseSensitiveCheckbox] { somethingChanged(caseSensitiveCheckbox); });
    connect(searchTypePopup, &QComboBox::activated, this,
            [this, searchTypePopup] { somethingChanged(searchTypePopup); });
    connect(valueTextField, &QLineEdit::textEdited, this, &NameRow::controlTextDidChange);
    valueTextField->installEventFilter(this);
}

bool NameRow::eventFilter(QObject* watched, QEvent* event) {
    // A single-line field has no return key of its own for a second term; Alt+Return inserts the line
    // break, as a person's typing (it counts as an edit). The type is checked first: the field's own
    // teardown passes events through here once it is no longer a line edit.
    if (event->type() == QEvent::KeyPress && watched == m_valueTextField && !m_isCheckingLength) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::AltModifier)) {
            m_valueTextField->insert(QStringLiteral("\n"));
            // The key press is consumed, so the field does not also treat it as a plain Return.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void NameRow::controlTextDidChange() {
    // A null sender marks an edit of the text, which skips the mode switch and so leaves the
    // field's contents and validator alone.
    m_debouncer.setHandler([this] { somethingChanged(nullptr); });
    m_debouncer.renewInterval();
}

void NameRow::sendPendingEdit() {
    if (!m_debouncer.runPendingNow() && m_lengthUnsent) {
        somethingChanged(nullptr);
    }
}

void NameRow::somethingChanged(QObject* sender) {
    if (!reactor || !m_searchTypePopup || !m_valueTextField) {
        return;
    }
    m_lengthUnsent = false;
    const QString title = m_searchTypePopup->currentText();
    if (sender && sender == m_searchTypePopup) {
        if (title.contains(u"length")) {
            m_isCheckingLength = true;
            if (m_caseSensitiveCheckbox) {
                m_caseSensitiveCheckbox->setEnabled(false);
            }
            m_valueTextField->clear();
            auto* old = m_valueTextField->validator();
            m_valueTextField->setValidator(new RestrictiveIntegerFormatter(m_valueTextField));
            delete old;
            // Nothing is sent until the next change, but a search started before it runs on the length
            // test the row now shows, not on the test it showed before.
            m_refusedPattern.reset();
            m_lengthUnsent = true;
            return;
        }
        if (m_caseSensitiveCheckbox) {
            m_caseSensitiveCheckbox->setEnabled(true);
        }
        if (auto* old = m_valueTextField->validator()) {
            m_valueTextField->setValidator(nullptr);
            delete old;
        }
        if (m_isCheckingLength) {
            m_valueTextField->clear();
        }
        m_isCheckingLength = false;
    }

    const BooleanOperator joinUsing = title.contains(u"or") ? BooleanOperator::or_ : BooleanOperator::and_;
    const QString text = m_valueTextField->text();
    std::vector<std::string> terms = termsOf(text);
    const bool caseSensitive = isOn(m_caseSensitiveCheckbox);

    std::optional<NameSearchOption> option;
    if (title.contains(u"contain")) {
        option = NameSearchOption::Contains{terms, joinUsing};
    } else if (title.contains(u"start")) {
        option = NameSearchOption::StartsWith{terms, joinUsing};
    } else if (title.contains(u"end")) {
        option = NameSearchOption::EndsWith{terms, joinUsing};
    } else if (title.contains(u"is")) {
        option = NameSearchOption::Is{terms};
    } else if (title.contains(u"length")) {
        option = NameSearchOption::Length{text.toULongLong()};
    } else if (title.contains(u"match")) {
        const auto compiled =
            NameSearchOption::Matches::compile(terms.front(), caseSensitive ? 0 : UREGEX_CASE_INSENSITIVE);
        if (compiled) {
            option = *compiled;
        } else if (isOn(m_enabledCheckbox)) {
            m_refusedPattern = QString::fromStdString(terms.front());
            reactor->dispatchEvent<InvalidRegexPatternEntered>();
            return;
        } else {
            // A row switched off takes its criterion away whatever its field holds.
            option = NameSearchOption();
        }
    } else {
        return;
    }
    const bool negated = title.contains(u"not") || title.contains(u"doesn't");
    m_refusedPattern.reset();
    reactor->dispatchEvent<NameCriterionUpdated>(isOn(m_enabledCheckbox), std::move(*option), caseSensitive,
                                                 negated);
}
