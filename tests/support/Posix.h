// Test helpers that only POSIX systems have: the process's open descriptors
// and a child process that gives up root. A Windows build leaves this out.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

namespace mgxtest {

// How many file descriptors the process holds right now.
std::size_t OpenDescriptorCount();
// The descriptors open right now, each with what it points to.
std::set<std::string> OpenDescriptors();

// The user a child becomes when it gives up root; files a test hands to it
// must belong to this user (or be open to everyone).
struct TUnprivilegedUser {
    uid_t User;
    gid_t Group;
};
TUnprivilegedUser UnprivilegedUser();

// Root reads and writes whatever the permission bits say, so a test about a
// refused open runs its Body in a child process that has given up root for
// good. Answers what Body returned (an exception's text, or how the child
// ended, when it did not return), or nothing when root cannot be given up
// here (a container may forbid it): the test then skips.
std::optional<std::string> RunWithoutRoot(const std::function<std::string()>& Body);

} // namespace mgxtest
