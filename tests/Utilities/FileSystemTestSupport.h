// Helpers for the file-system tests: making fixture items, running an action as another user.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystemTestSupport {

// Runs the helper action (beside this test executable) as the unprivileged user 65534 when we are root,
// else as ourselves; gives its standard output: one "result=" line, then the captured "log=" lines.
inline QString runAsOtherUser(const QStringList& arguments) {
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string folder(self, length > 0 ? std::size_t(length) : 0);
    folder = folder.substr(0, folder.rfind('/'));
    const QString helper = QString::fromStdString(folder + "/vantrel_fs_helper");
    QProcess process;
    if (::geteuid() == 0) {
        QStringList all{"--reuid=65534", "--regid=65534", "--clear-groups", helper};
        all += arguments;
        process.start("setpriv", all);
    } else {
        process.start(helper, arguments);
    }
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool isThere(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace FileSystemTestSupport
