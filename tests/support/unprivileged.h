// Running as a user who may not write what it does not own. A BBS often runs
// its doors as such a user; the tests run as whoever starts them, root
// included (CI), so they fork and drop privileges in the child.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// The user and group a root test drops to: nobody and nogroup.
constexpr uid_t unprivilegedUid = 65534;
constexpr gid_t unprivilegedGid = 65534;

// In a child process: as root, drops to nobody/nogroup with no other groups;
// otherwise keeps the user, who is unprivileged already. False when the drop
// failed.
bool dropPrivileges();

// Runs body in a forked child that has dropped its privileges and returns
// the text body returned there (what it found, for the test to compare), or
// a text that starts with "child:" when the child could not drop them or
// did not end normally. Files the child needs must be readable by anyone.
std::string runUnprivileged(const std::function<std::string()>& body);

// Lets anyone into a directory (read and search), so that a dropped child
// can reach what lies in it.
void openDirectoryToAll(const std::string& path);
