/*
 * Holds the child-process helpers declared in ChildRun.h. RunInChild forks, runs a set-up step and
 * then the body in the child, and turns the child's gtest failure state into its exit code, which
 * the parent checks. RunWherePermissionsBind uses it only under root: it first hands the given
 * paths to the nobody account, then drops groups, gid and uid in the child. RunWithFolderReadOnly
 * uses it to bind-mount a folder read-only in a private mount namespace. SetImmutable toggles the
 * immutable flag through the file-system flags ioctls.
 */
#include "ChildRun.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Forks; the child runs setUp (a message on failure) and then body, and exits with 1 on any failure.
void RunInChild(const std::function<std::string()>& setUp, const std::function<void()>& body) {
    // Flushes first, so output still buffered is not written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        const std::string refused = setUp();
        if (!refused.empty())
            ADD_FAILURE() << "child set-up: " << refused;
        else
            body();
        std::fflush(nullptr);
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's part failed, status " << status;
}

struct Nobody {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

// The Nobody defaults stay in effect when getpwnam finds no such entry.
Nobody NobodyUser() {
    Nobody nobody;
    if (const passwd* entry = ::getpwnam("nobody")) {
        nobody.uid = entry->pw_uid;
        nobody.gid = entry->pw_gid;
    }
    return nobody;
}

} // namespace

bool PermissionBitsDoNotBind() {
    return ::geteuid() == 0;
}

void RunWherePermissionsBind(const std::vector<std::string>& ownedPaths, const std::function<void()>& body) {
    // For an ordinary user the body runs in this process, with no fork.
    if (!PermissionBitsDoNotBind()) {
        body();
        return;
    }
    const Nobody nobody = NobodyUser();
    for (const std::string& path : ownedPaths) {
        // lchown changes a link itself rather than its target.
        ASSERT_EQ(::lchown(path.c_str(), nobody.uid, nobody.gid), 0) << path << ": " << std::strerror(errno);
        if (!std::filesystem::is_directory(path))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), nobody.uid, nobody.gid), 0) << entry.path();
        }
    }
    RunInChild(
        [&]() -> std::string {
            // Groups and gid are dropped before the uid, because once the uid is dropped the
            // process may no longer change them.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody.gid, nobody.gid, nobody.gid) != 0 ||
                ::setresuid(nobody.uid, nobody.uid, nobody.uid) != 0)
                return std::string("cannot become nobody: ") + std::strerror(errno);
            return {};
        },
        body);
}

void RunWithFolderReadOnly(const std::string& folder, const std::function<void()>& body) {
    RunInChild(
        [&]() -> std::string {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("no mount namespace: ") + std::strerror(errno);
            // Nothing mounted here may reach the test process's namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return std::string("no read-only bind mount: ") + std::strerror(errno);
            return {};
        },
        body);
}

bool SetImmutable(const std::string& path, bool immutable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // Reads the current flags and sets them back with only the immutable bit changed, so the other
    // flags are kept.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
