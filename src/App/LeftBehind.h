// The items a file request left where they were, told in one alert over the window it came from.
#pragma once

#include "Platform/Desktop/Alerts.h"
#include "Platform/Error.h"
#include "Utilities/Path.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

// Each item that stayed gets the reason as a person reads it.
class LeftBehind {
public:
    // `intoItself` (none: never the reason) is told for an item whose destination lies inside it.
    LeftBehind(QString message, const char* intoItself, QPointer<QWidget> window);

    void add(const Path& source, const Path& destination, const Error& error);
    bool empty() const { return m_failures.empty(); }

    // One alert for the whole request, when anything was left behind. Any thread.
    void tell() const;

private:
    QString m_message;
    const char* m_intoItself;
    QPointer<QWidget> m_window;
    std::vector<ItemFailure> m_failures;
};
