/*
 * Runs part of a test without root's rights: a forked child gives up its root ids and then calls
 * the body, so the test process itself keeps its own.
 */
#include "support/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbtest {

bool nobody(uid_t &uid, gid_t &gid) {
    if (geteuid() != 0) return false;
    const passwd *pw = getpwnam("nobody");
    if (!pw || pw->pw_uid == 0) return false;
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    return true;
}

bool becomeUser(uid_t uid, gid_t gid) {
    // The groups go first and the uid last, because after setuid the process may no longer change
    // the others.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) return false;
    prctl(PR_SET_DUMPABLE, 1); // the sanitizer reads /proc/self
    return true;
}

int asUser(uid_t uid, gid_t gid, const std::function<int()> &body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!becomeUser(uid, gid)) _exit(250);
        // _exit ends the child without running the exit handlers it inherited from the test
        // process.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

} // namespace kbtest
