#pragma once

#include <string>

namespace qvtest {

// A bind mount of a folder on another, taken down again with the object: the
// same folder through a second mount, as a container or two mounts of one
// share show it. Mounted() is false where the test may not mount (no root, no
// mount namespace of its own): a test then skips what needs it.
class BindMount {
public:
    BindMount(const std::string &folder, const std::string &mountPoint);
    ~BindMount();
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool Mounted() const { return mounted_; }
    // Why the mount could not be made.
    const std::string &Error() const { return error_; }

private:
    std::string mountPoint_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace qvtest
