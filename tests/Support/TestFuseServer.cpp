// A FUSE file system for tests: it mirrors a backing folder, writes one line per request (the thread
// that asked, the operation, the path) to a log file, and answers after a delay or not at all, as a
// slow or vanished server would. Controlled through standard input, one command a line:
//     delay MILLISECONDS | hang | answer
// Usage: vantrel_test_fuse BACKING MOUNTPOINT LOGFILE SOURCE
// Prints "ready" on standard output once mounted.
#define FUSE_USE_VERSION 312
#include <fuse.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

// Both this and g_log are set in main before the mount exists, so the request threads read them
// without the lock.
std::string g_backing;
int g_log = -1;

// Guards g_delayMs and g_hung, which the command thread writes and the request threads read;
// g_changed wakes the waiting requests after each command.
std::mutex g_mutex;
std::condition_variable g_changed;
long g_delayMs = 0;
bool g_hung = false;

// FUSE paths begin with a slash, so joining is enough: backing /tmp/b and path /sub/f give
// /tmp/b/sub/f.
std::string real(const char* path) {
    return g_backing + path;
}

// Logs the request, then holds it as long as the server is told to.
void arrive(const char* op, const char* path) {
    const fuse_context* context = fuse_get_context();
    const std::string line =
        std::to_string(context ? context->pid : 0) + "\t" + op + "\t" + (path ? path : "") + "\n";
    // Written before the wait, so that a test can see a request that is still held. One write per
    // line on an appending descriptor keeps lines of parallel requests apart.
    [[maybe_unused]] ssize_t written = ::write(g_log, line.data(), line.size());
    std::unique_lock lock(g_mutex);
    // The deadline is fixed on arrival, so a later delay command does not alter it. The predicate
    // that is always false stops notifications from cutting the delay short. Waiting releases the
    // lock, so two requests arriving together under a delay of 200 are both due after about 200
    // ms, not 400.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_delayMs);
    g_changed.wait_until(lock, until, [] { return false; });
    // Checked after the delay, so a request still being delayed when the hang command comes is
    // held too.
    g_changed.wait(lock, [] { return !g_hung; });
}

// Turns the C library's -1 and errno into the negative error number FUSE expects: a missing file
// gives -ENOENT. The system call belongs directly in the argument, so that errno is read before
// the temporary path is destroyed or another call can change it.
int result(int value) {
    return value < 0 ? -errno : value;
}

// lstat reports a symbolic link as a link; following it is up to the kernel, which asks opReadlink
// for the target.
int opGetattr(const char* path, struct stat* st, fuse_file_info*) {
    arrive("getattr", path);
    return result(::lstat(real(path).c_str(), st));
}

int opReadlink(const char* path, char* buffer, size_t size) {
    arrive("readlink", path);
    // readlink adds no terminator, so one byte is kept back for it; a longer target is cut to fit.
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0) {
        return -errno;
    }
    buffer[length] = '\0';
    return 0;
}

int opReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
    arrive("readdir", path);
    DIR* dir = ::opendir(real(path).c_str());
    if (!dir) {
        return -errno;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = DTTOIF(entry->d_type);
        // Offset 0 tells libfuse to collect the whole listing in one pass, which is why the
        // handler can ignore its own offset argument. Only the inode number and file type are
        // filled in here.
        fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0));
    }
    ::closedir(dir);
    return 0;
}

int opMkdir(const char* path, mode_t mode) {
    arrive("mkdir", path);
    return result(::mkdir(real(path).c_str(), mode));
}

int opUnlink(const char* path) {
    arrive("unlink", path);
    return result(::unlink(real(path).c_str()));
}

int opRmdir(const char* path) {
    arrive("rmdir", path);
    return result(::rmdir(real(path).c_str()));
}

// The target is stored as given and not passed through real(): it is text for whoever follows the
// link, so an absolute target leads outside the mirror. The log names the new link.
int opSymlink(const char* target, const char* path) {
    arrive("symlink", path);
    return result(::symlink(target, real(path).c_str()));
}

// renameat2 carries the flags through, so a request not to replace an existing target reaches the
// backing file system; plain rename would lose it. The log names just the source.
int opRename(const char* from, const char* to, unsigned int flags) {
    arrive("rename", from);
    return result(::renameat2(AT_FDCWD, real(from).c_str(), AT_FDCWD, real(to).c_str(), flags));
}

int opLink(const char* from, const char* to) {
    arrive("link", from);
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int opChmod(const char* path, mode_t mode, fuse_file_info*) {
    arrive("chmod", path);
    return result(::chmod(real(path).c_str(), mode));
}

int opChown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    arrive("chown", path);
    return result(::lchown(real(path).c_str(), uid, gid));
}

// With an open file the descriptor is used, which still works if the name has since been removed.
int opTruncate(const char* path, off_t size, fuse_file_info* info) {
    arrive("truncate", path);
    return result(info ? ::ftruncate(int(info->fh), size) : ::truncate(real(path).c_str(), size));
}

int opOpen(const char* path, fuse_file_info* info) {
    arrive("open", path);
    const int fd = ::open(real(path).c_str(), info->flags);
    if (fd < 0) {
        return -errno;
    }
    // The descriptor travels in fh to the read, write, truncate and fsync handlers until opRelease
    // closes it.
    info->fh = std::uint64_t(fd);
    return 0;
}

int opCreate(const char* path, mode_t mode, fuse_file_info* info) {
    arrive("create", path);
    const int fd = ::open(real(path).c_str(), info->flags, mode);
    if (fd < 0) {
        return -errno;
    }
    info->fh = std::uint64_t(fd);
    return 0;
}

int opRead(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    arrive("read", path);
    // pread takes the offset with the call, so parallel reads on one descriptor do not disturb
    // each other's position.
    return int(result(int(::pread(int(info->fh), buffer, size, offset))));
}

int opWrite(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    arrive("write", path);
    return int(result(int(::pwrite(int(info->fh), buffer, size, offset))));
}

int opStatfs(const char* path, struct statvfs* st) {
    arrive("statfs", path);
    return result(::statvfs(real(path).c_str(), st));
}

// Does not go through arrive, so it is neither logged nor delayed, and descriptors are closed even
// while the server is hung.
int opRelease(const char*, fuse_file_info* info) {
    ::close(int(info->fh));
    return 0;
}

// The data-only flag is ignored and a full fsync done, which covers both cases.
int opFsync(const char* path, int, fuse_file_info* info) {
    arrive("fsync", path);
    return result(::fsync(int(info->fh)));
}

int opUtimens(const char* path, const timespec times[2], fuse_file_info*) {
    arrive("utimens", path);
    return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int opSetxattr(const char* path, const char* name, const char* value, size_t size, int flags) {
    arrive("setxattr", path);
    return result(::lsetxattr(real(path).c_str(), name, value, size, flags));
}

// A size of 0 asks for the value's length and a buffer too small gives -ERANGE; lgetxattr has the
// same rules, so its result passes straight through.
int opGetxattr(const char* path, const char* name, char* value, size_t size) {
    arrive("getxattr", path);
    return int(result(int(::lgetxattr(real(path).c_str(), name, value, size))));
}

int opListxattr(const char* path, char* list, size_t size) {
    arrive("listxattr", path);
    return int(result(int(::llistxattr(real(path).c_str(), list, size))));
}

int opRemovexattr(const char* path, const char* name) {
    arrive("removexattr", path);
    return result(::lremovexattr(real(path).c_str(), name));
}

int opAccess(const char* path, int mask) {
    arrive("access", path);
    return result(::faccessat(AT_FDCWD, real(path).c_str(), mask, AT_SYMLINK_NOFOLLOW));
}

void* opInit(fuse_conn_info*, fuse_config* config) {
    // Every look reaches the server, so that a test sees each request a window sends.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    // Takes inode numbers from the handlers instead of ones libfuse makes up, so hard links to one
    // backing file share a number in the mount.
    config->use_ino = 1;
    return nullptr;
}

// Runs on its own thread, as main is busy in the FUSE loop. At end of input it returns and the
// last settings stay in force.
void readCommands() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::lock_guard lock(g_mutex);
        if (line.rfind("delay ", 0) == 0) {
            g_delayMs = std::stol(line.substr(6));
        } else if (line == "hang") {
            g_hung = true;
        } else if (line == "answer") {
            g_hung = false;
        }
        g_changed.notify_all();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: vantrel_test_fuse BACKING MOUNTPOINT LOGFILE SOURCE\n";
        return 2;
    }
    g_backing = argv[1];
    g_log = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (g_log < 0) {
        std::perror("log");
        return 2;
    }
    fuse_operations ops {};
    ops.getattr = opGetattr;
    ops.readlink = opReadlink;
    ops.readdir = opReaddir;
    ops.mkdir = opMkdir;
    ops.unlink = opUnlink;
    ops.rmdir = opRmdir;
    ops.symlink = opSymlink;
    ops.rename = opRename;
    ops.link = opLink;
    ops.chmod = opChmod;
    ops.chown = opChown;
    ops.truncate = opTruncate;
    ops.open = opOpen;
    ops.create = opCreate;
    ops.read = opRead;
    ops.write = opWrite;
    ops.statfs = opStatfs;
    ops.release = opRelease;
    ops.fsync = opFsync;
    ops.utimens = opUtimens;
    ops.setxattr = opSetxattr;
    ops.getxattr = opGetxattr;
    ops.listxattr = opListxattr;
    ops.removexattr = opRemovexattr;
    ops.access = opAccess;
    ops.init = opInit;

    // The subtype makes the mount's type read fuse.vantrel-test. The handlers act with the
    // server's rights, so default_permissions has the kernel check the caller against owner and
    // mode first; allow_other admits users besides the one who mounted. A comma in SOURCE would
    // start a new option.
    const std::string options = std::string("fsname=") + argv[4] +
                                ",subtype=vantrel-test,allow_other,default_permissions";
    char name[] = "vantrel_test_fuse";
    char dashO[] = "-o";
    std::string optionsCopy = options;
    char* fuseArgv[] = {name, dashO, optionsCopy.data(), nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
    fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!fs) {
        return 3;
    }
    if (fuse_mount(fs, argv[2]) != 0) {
        fuse_destroy(fs);
        return 4;
    }
    // Detached because it blocks reading standard input and nothing here would wake it; it ends
    // with the process.
    std::thread(readCommands).detach();
    // endl flushes, which matters on a pipe: an unflushed line would leave the parent waiting
    // until it gives up. Requests sent before the loop starts wait in the kernel.
    std::cout << "ready" << std::endl;
    fuse_loop_config* config = fuse_loop_cfg_create();
    // Each delayed or hung request occupies a thread inside arrive; with too few, later requests
    // would not even be logged.
    fuse_loop_cfg_set_max_threads(config, 64);
    const int status = fuse_loop_mt(fs, config);
    fuse_loop_cfg_destroy(config);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return status == 0 ? 0 : 5;
}
