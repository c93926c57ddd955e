// Alerts the user answers with a button, shown through one replaceable interface.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

struct Alert {
    enum class Style { warning, informational };
    Style style = Style::warning;
    QString message;
    QString informativeText;
    // Button titles, the first the default; none gives the platform's single default button.
    QStringList buttons;
    // The window the alert belongs to: it is then modal to that window alone. None: the application.
    QPointer<QWidget> window;
    // Shown behind the box's details button when not empty: for example every item of a long list.
    QString detailedText = {};
    bool operator==(const Alert&) const = default;
};

// One item of a request that did not happen, and why.
struct ItemFailure {
    QString item;   // the item's name as a person knows it
    QString reason; // the error's text; made a sentence when shown
};

// The text as a sentence: leading and trailing space dropped, the first letter a capital, a full stop at
// the end unless it ends with one already (or with "!", "?", "…").
QString asSentence(QString text);

// The one alert that says which items of a request failed and why, over `window`: the message, then at
// most ten items as “name”: Reason., then "and N more" when there are more; every item in the details.
Alert failedItemsAlert(const QString& message, const std::vector<ItemFailure>& failures, QWidget* window);

class Alerts {
public:
    virtual ~Alerts() = default;
    // On the main thread: shows the alert (modal to its window, or to the application when it has none;
    // a warning with the warning icon, anything else with the application's icon) and returns at once; `answered` later gets the index of the chosen button,
    // on the main thread.
    virtual void show(const Alert& alert, std::function<void(int button)> answered) = 0;

    // Qt message boxes unless another was installed.
    static std::shared_ptr<Alerts> shared();
    static void install(std::shared_ptr<Alerts> alerts);
};

class QtAlerts final : public Alerts {
public:
    void show(const Alert& alert, std::function<void(int button)> answered) override;
};
