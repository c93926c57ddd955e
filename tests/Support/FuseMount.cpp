// Starts, steers and stops the tests' FUSE server (TestFuseServer.cpp) in a child process.
#include "FuseMount.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// Follows the link /proc/self/exe, so the result does not depend on the working directory: a test
// at /build/tests/unit gives /build/tests/ plus the name. When the link cannot be read, rfind
// yields npos, npos + 1 wraps to 0, and the bare name comes back.
std::string helperBesideThisTest(const std::string& name) {
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string folder(self, length > 0 ? std::size_t(length) : 0);
    return folder.substr(0, folder.rfind('/') + 1) + name;
}

std::unique_ptr<FuseMount> FuseMount::start(const std::string& backing, const std::string& mountPoint,
                                            std::string* whyNot, const std::string& source) {
    const auto fail = [whyNot](std::string reason) {
        if (whyNot) {
            *whyNot = std::move(reason);
        }
        return std::unique_ptr<FuseMount>();
    };
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return fail("/dev/fuse is missing or not usable: " + std::string(std::strerror(errno)));
    }
    const std::string server = helperBesideThisTest("vantrel_test_fuse");
    if (::access(server.c_str(), X_OK) != 0) {
        return fail("the test FUSE server was not built (libfuse3 missing): " + server);
    }
    std::unique_ptr<FuseMount> mount(new FuseMount);
    mount->m_mountPoint = mountPoint;
    // Trailing slashes go so that the log lands beside the backing folder: /tmp/b/ gives
    // /tmp/b.fuse-requests. With the slash kept it would be /tmp/b/.fuse-requests, inside the
    // mirrored folder.
    std::string folder = backing;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    mount->m_log = folder + ".fuse-requests";
    std::ofstream(mount->m_log, std::ios::trunc).close();

    int control[2];
    int ready[2];
    // Close-on-exec keeps the parent's pipe ends out of the server; the copies that dup2 puts on
    // its standard input and output do not inherit the flag.
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
        return fail("pipe: " + std::string(std::strerror(errno)));
    }
    const pid_t child = ::fork();
    // If execl fails, _exit closes the last write end of the ready pipe, so the parent's read
    // meets end of file instead of waiting out the time-out.
    if (child == 0) {
        ::dup2(control[0], STDIN_FILENO);
        ::dup2(ready[1], STDOUT_FILENO);
        ::execl(server.c_str(), server.c_str(), backing.c_str(), mountPoint.c_str(), mount->m_log.c_str(),
                source.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(control[0]);
    ::close(ready[1]);
    if (child < 0) {
        ::close(control[1]);
        ::close(ready[0]);
        return fail("fork: " + std::string(std::strerror(errno)));
    }
    mount->m_server = child;
    mount->m_control = control[1];

    // The server says "ready" once the mount is in place, or exits when it cannot mount.
    pollfd wait{ready[0], POLLIN, 0};
    char answer[16] = {};
    // A server that exits also makes poll return 1, but read then gives 0 bytes, which counts as
    // no answer. The limit is 10 seconds.
    const bool answered = ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], answer, sizeof answer - 1) > 0;
    ::close(ready[0]);
    if (!answered || std::strncmp(answer, "ready", 5) != 0) {
        int status = 0;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        // The child is already reaped and its number may be reused, so the destructor must not
        // signal it.
        mount->m_server = -1;
        return fail("the FUSE file system could not be mounted here (mounting not allowed?)");
    }
    return mount;
}

// SIGKILL leaves the server no chance to unmount, so that is done here; MNT_DETACH works even
// while files in the mount are still open.
FuseMount::~FuseMount() {
    if (m_server > 0) {
        ::kill(m_server, SIGKILL);
        int status = 0;
        ::waitpid(m_server, &status, 0);
    }
    if (m_control >= 0) {
        ::close(m_control);
    }
    ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    ::unlink(m_log.c_str());
}

void FuseMount::command(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t written = ::write(m_control, text.data(), text.size());
    // The server reads commands on a thread of its own; give it a moment so that the next request the
    // test causes meets the new setting.
    ::usleep(20000);
}

void FuseMount::setDelay(std::chrono::milliseconds delay) {
    command("delay " + std::to_string(delay.count()));
}

void FuseMount::setHung(bool hung) {
    command(hung ? "hang" : "answer");
}

// Parses the whole log anew on each call. The path takes the rest of the line, so a tab inside it
// survives.
std::vector<FuseMount::Request> FuseMount::requests() const {
    std::vector<Request> out;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Request request;
        std::string tid;
        std::getline(fields, tid, '\t');
        std::getline(fields, request.op, '\t');
        std::getline(fields, request.path);
        request.tid = pid_t(std::atol(tid.c_str()));
        out.push_back(std::move(request));
    }
    return out;
}

// The server appends to this file, so its next line lands at offset 0 after the cut; with a plain
// write offset it would leave a gap of zero bytes.
void FuseMount::clearRequests() {
    [[maybe_unused]] int ignored = ::truncate(m_log.c_str(), 0);
}

std::vector<FuseMount::Request> FuseMount::requestsFromThread(pid_t tid) const {
    std::vector<Request> out;
    for (auto& request : requests()) {
        if (request.tid == tid) {
            out.push_back(std::move(request));
        }
    }
    return out;
}

} // namespace TestSupport
