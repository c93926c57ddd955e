// Alerts as Qt message boxes, modal to their window or to the application.
#include "Platform/Desktop/Alerts.h"

#include "Platform/Desktop/Shared.h"

#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

std::shared_ptr<Alerts> Alerts::shared() {
    return SharedInstance<Alerts>::get<QtAlerts>();
}

void Alerts::install(std::shared_ptr<Alerts> alerts) {
    SharedInstance<Alerts>::install(std::move(alerts));
}

// Works on its own by-value copy: "no space left " becomes "No space left.", while "Really?" gets
// no full stop.
QString asSentence(QString text) {
    text = text.trimmed();
    // Text that was blank or only spaces stops here, because text[0] and back() below need at
    // least one character.
    if (text.isEmpty()) {
        return text;
    }
    text[0] = text[0].toUpper();
    static const QString kEnds = QStringLiteral(".!?\u2026");
    if (!kEnds.contains(text.back())) {
        text += u'.';
    }
    return text;
}

Alert failedItemsAlert(const QString& message, const std::vector<ItemFailure>& failures, QWidget* window) {
    constexpr std::size_t kListed = 10;
    QStringList all;
    for (const auto& failure : failures) {
        // Both values go in through one arg() call, so a "%2" inside an item's name is kept as it
        // stands.
        all << QStringLiteral("\u201C%1\u201D: %2").arg(failure.item, asSentence(failure.reason));
    }
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = message;
    // mid() stops at the end of a shorter list. With 12 failures the box shows ten lines and "and
    // 2 more", and the details hold all 12; with ten or fewer the details stay empty.
    QStringList shown = all.mid(0, qsizetype(kListed));
    if (failures.size() > kListed) {
        shown << QStringLiteral("and %1 more").arg(failures.size() - kListed);
        alert.detailedText = all.join(u'\n');
    }
    alert.informativeText = shown.join(u'\n');
    alert.window = window;
    return alert;
}

void QtAlerts::show(const Alert& alert, std::function<void(int button)> answered) {
    auto* box = new QMessageBox(
        alert.style == Alert::Style::warning ? QMessageBox::Warning : QMessageBox::Information, QString(),
        alert.message, QMessageBox::NoButton, alert.window ? alert.window->window() : nullptr);
    // The box outlives this call and frees itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(alert.window ? Qt::WindowModal : Qt::ApplicationModal);
    // Keeps Qt from guessing the format, so a message containing tags is not rendered as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(alert.informativeText);
    box->setDetailedText(alert.detailedText);
    if (alert.style != Alert::Style::warning) {
        const QPixmap icon(QStringLiteral(":/VantrelIcon.png"));
        // If the icon cannot be loaded, the box keeps its information icon.
        if (!icon.isNull()) {
            box->setIconPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    std::vector<QAbstractButton*> buttons;
    if (alert.buttons.isEmpty()) {
        buttons.push_back(box->addButton(QMessageBox::Ok));
    }
    for (const auto& title : alert.buttons) {
        // Every button answers with its own index, so the roles only place them.
        buttons.push_back(
            box->addButton(title, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    // front() is valid here: without titles the OK button was added above, and it answers 0.
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    // The list and the callback are captured by value, since the click comes after show() has
    // returned.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, answered](QAbstractButton* clicked) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] == clicked && answered) {
                answered(int(i));
            }
        }
    });
    box->show();
}
