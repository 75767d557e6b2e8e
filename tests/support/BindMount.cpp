/*
 * Mounts in the constructor and unmounts in the destructor, so the mount lasts exactly as long as
 * the object.
 */
#include "support/BindMount.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace qvtest {

BindMount::BindMount(const std::string &folder, const std::string &mountPoint) : mountPoint_(mountPoint)
{
    mounted_ = mount(folder.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!mounted_)
        error_ = std::string("cannot bind-mount ") + folder + ": " + std::strerror(errno);
}

BindMount::~BindMount()
{
    // MNT_DETACH unmounts lazily, so a mount point still in use does not make the destructor fail.
    if (mounted_)
        umount2(mountPoint_.c_str(), MNT_DETACH);
}

} // namespace qvtest
