// Preloaded into the program by tests (LD_PRELOAD): every open asking for a
// file without a name (O_TMPFILE) fails as it does on vfat, exFAT or CIFS, so
// the program falls back to named temporary files on any file system.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

// The next definition of the open function name, called with the path
// arguments, flags and mode, unless the flags ask for a file without a name.
template <typename... Path> int openUnlessTmpFile(const char *name, int flags, mode_t mode, Path... path)
{
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const auto real = reinterpret_cast<int (*)(Path..., int, ...)>(dlsym(RTLD_NEXT, name));
    return real(path..., flags, mode);
}

} // namespace

// The mode argument is there only with O_CREAT or O_TMPFILE.
#define QV_MODE_ARGUMENT(flags)                                                                                      \
    mode_t mode = 0;                                                                                                 \
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {                                                     \
        va_list args;                                                                                                \
        va_start(args, flags);                                                                                       \
        mode = va_arg(args, mode_t);                                                                                 \
        va_end(args);                                                                                                \
    }

extern "C" {

int openat(int folder, const char *path, int flags, ...)
{
    QV_MODE_ARGUMENT(flags)
    return openUnlessTmpFile("openat", flags, mode, folder, path);
}

int openat64(int folder, const char *path, int flags, ...)
{
    QV_MODE_ARGUMENT(flags)
    return openUnlessTmpFile("openat64", flags, mode, folder, path);
}

int open(const char *path, int flags, ...)
{
    QV_MODE_ARGUMENT(flags)
    return openUnlessTmpFile("open", flags, mode, path);
}

int open64(const char *path, int flags, ...)
{
    QV_MODE_ARGUMENT(flags)
    return openUnlessTmpFile("open64", flags, mode, path);
}

} // extern "C"
