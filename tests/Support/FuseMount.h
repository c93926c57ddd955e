// A FUSE file system of the tests' own, served by a child process: it mirrors a backing folder, records
// which thread sent each request, and can answer slowly or not at all, as a network server that stalls.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace TestSupport {

class FuseMount {
public:
    struct Request {
        std::string op;   // "getattr", "readdir", "getxattr", ...
        std::string path; // inside the mount, from its root: "/", "/sub/file"
        pid_t tid = 0;    // the kernel thread id of the caller (0 for the kernel's own requests)
    };

    // Mounts a mirror of `backing` at `mountPoint` (both folders must exist), type "fuse.vantrel-test",
    // with `source` as the mount table's source field. Nothing, and the reason in `whyNot`, where FUSE
    // is missing or mounting is not allowed.
    static std::unique_ptr<FuseMount> start(const std::string& backing, const std::string& mountPoint,
                                            std::string* whyNot, const std::string& source = "vantrel-test");
    // Kills the server (requests still waiting fail with ENOTCONN) and unmounts.
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    const std::string& mountPoint() const { return m_mountPoint; }

    // Every later request waits this long before it is answered.
    void setDelay(std::chrono::milliseconds delay);
    // While hung, no request is answered; answering again lets the waiting ones go.
    void setHung(bool hung);

    // The requests received so far, in order.
    std::vector<Request> requests() const;
    void clearRequests();
    // Those sent by this thread; `getpid()` names the main thread of the calling process.
    std::vector<Request> requestsFromThread(pid_t tid) const;

private:
    FuseMount() = default;
    void command(const std::string& line);

    std::string m_mountPoint;
    std::string m_log;
    pid_t m_server = -1;
    int m_control = -1;
};

// The path of a helper program built beside the running test executable.
std::string helperBesideThisTest(const std::string& name);

} // namespace TestSupport
