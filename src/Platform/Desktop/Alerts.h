// Alerts the user answers with a button, shown through one replaceable interface.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

struct Alert {
    enum class Style { warning, informational };
    Style style = Style::warning;
    QString message;
    QString informativeText;
    // Button titles, the first the default; none gives the platform's single default button.
    QStringList buttons;
    // The window the alert belongs to: it is then modal to that window alone. None: the application.
    QPointer<QWidget> window;
    bool operator==(const Alert&) const = default;
};

class Alerts {
public:
    virtual ~Alerts() = default;
    // On the main thread: shows the alert (modal to its window, or to the application when it has none;
    // the application's icon) and returns at once; `answered` later gets the index of the chosen button,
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
