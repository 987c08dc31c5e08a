#pragma once
// Runs part of a test in a forked child whose privileges or view of the file system differ from the
// test process's. The child's failures are printed as they happen; the parent fails when the child did.

#include <functional>
#include <string>
#include <vector>

// True when this process is not bound by file permission bits (root, or CAP_DAC_OVERRIDE).
bool PermissionBitsDoNotBind();

// Runs body where permission bits bind: in place for an ordinary user; for root in a child that has
// dropped to the user "nobody", after handing it the given paths (each with everything below it).
void RunWherePermissionsBind(const std::vector<std::string>& ownedPaths, const std::function<void()>& body);

// Runs body in a child that sees folder mounted read-only (a private mount namespace; needs root).
void RunWithFolderReadOnly(const std::string& folder, const std::function<void()>& body);

// Sets or clears the immutable flag of a file (needs root).
bool SetImmutable(const std::string& path, bool immutable);
