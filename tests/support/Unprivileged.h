#pragma once

#include <functional>

#include <grp.h>

#include <sys/wait.h>
#include <unistd.h>

namespace orlavo::test {

// Runs the check as an ordinary user, so permission rules apply even when the tests run as
// root (as in CI): as root it forks and drops to "nobody" in the child. Gives the check's result.
inline bool runUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0) {
            ::_exit(2);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace orlavo::test
