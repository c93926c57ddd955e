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

#include <sys/mount.h>

namespace FileSystemTestSupport {

// A mount made for one test and undone when it ends; `made()` is false where we may not mount.
class ScopedMount {
public:
    // A fresh file system of `type` at `target`, or with `bindSource`, that folder bound there.
    explicit ScopedMount(const std::string& target, const std::string& bindSource = {},
                         const char* type = "tmpfs")
        : m_target(target) {
        const int result = bindSource.empty()
                               ? ::mount("vantrel-test", target.c_str(), type, 0, nullptr)
                               : ::mount(bindSource.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
        m_made = result == 0;
    }
    ~ScopedMount() {
        if (m_made) {
            ::umount2(m_target.c_str(), MNT_DETACH);
        }
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool made() const { return m_made; }

private:
    std::string m_target;
    bool m_made = false;
};

} // namespace FileSystemTestSupport
