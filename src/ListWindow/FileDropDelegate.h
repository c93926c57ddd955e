// What the list window's drop view tells of dropped files.
#pragma once

#include <QList>
#include <QUrl>

class FileDropDelegate {
public:
    virtual ~FileDropDelegate() = default;
    // Runs on a background queue with the dropped URLs in drag order.
    virtual void dropped(const QList<QUrl>& files) = 0;
};
