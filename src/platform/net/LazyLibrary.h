#pragma once

#include "platform/Exception.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

// A library that cannot be opened, or lacks a function the program calls:
// "Cannot load libcurl.so.4: <the loader's reason>". The work that needed it
// fails with it like with any connection failure.
class LibraryLoadError : public Exception {
public:
    using Exception::Exception;
};

// A shared library opened on the first call of one of its functions instead of
// at start-up: libcurl and GMime bring some forty libraries whose loading
// would otherwise slow down every run, also the many that never connect.
//
// - The library is opened at most once, with RTLD_NOW | RTLD_LOCAL, so its
//   symbols never serve other libraries, and it is never closed.
// - Every function is resolved before Functions() returns: a missing one
//   fails the first use instead of a later call.
// - After a failure nothing is kept, and the next call tries again.
// - Any number of threads may call Functions() at once.
class LazyLibrary {
public:
    LazyLibrary(std::string fileName, std::vector<const char *> functionNames);
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // The functions' addresses in the order of their names. Throws
    // LibraryLoadError.
    void *const *Functions()
    {
        if (!loaded_.load(std::memory_order_acquire))
            load();
        return functions_.data();
    }
    bool Loaded() const { return loaded_.load(std::memory_order_acquire); }

    // Tests: forgets the functions, so that the next call loads them from
    // fileName; gives the file name used so far. No other thread may use the
    // library meanwhile.
    std::string ReloadForTest(std::string fileName);

private:
    void load();
    [[noreturn]] void fail(void *handle, const std::string &reason);

    std::string fileName_;
    std::vector<const char *> names_;
    std::vector<void *> functions_;
    std::atomic<bool> loaded_{false};
    std::mutex mutex_;
};

// Tests: the library is loaded from another file for the scope, one that does
// not exist to see a machine without it, and from its own file again after.
class ScopedLibraryFileName {
public:
    ScopedLibraryFileName(LazyLibrary &library, std::string fileName)
        : library_(library), previous_(library.ReloadForTest(std::move(fileName)))
    {
    }
    ~ScopedLibraryFileName() { library_.ReloadForTest(previous_); }
    ScopedLibraryFileName(const ScopedLibraryFileName &) = delete;
    ScopedLibraryFileName &operator=(const ScopedLibraryFileName &) = delete;

private:
    LazyLibrary &library_;
    std::string previous_;
};

} // namespace qv

// A table of a library's functions is an X-macro list of
// X(return type, name, (parameters), (arguments)), one line per function.
#define QV_LAZY_INDEX(ret, name, params, args) name##_index,
#define QV_LAZY_NAME(ret, name, params, args) #name,

// Defines the function under its own name, forwarding to the loaded one
// through lazyFunctions() (which the table's file defines). Hidden: our code
// binds to it when linked, but it is never exported, so it cannot stand in for
// the real function that other libraries (the library's own dependents, Qt's
// platform plugins) call by the same name.
#define QV_LAZY_HIDDEN [[gnu::visibility("hidden")]]
#define QV_LAZY_FORWARD(ret, name, params, args)                                                                 \
    extern "C" QV_LAZY_HIDDEN ret name params                                                                    \
    {                                                                                                            \
        return reinterpret_cast<decltype(&::name)>(lazyFunctions()[name##_index]) args;                          \
    }
