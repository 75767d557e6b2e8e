/*
 * Opens the library under the mutex on first demand and resolves every named function into
 * functions_. Only then does it publish loaded_, so a reader that sees it true with acquire also
 * sees every address. Any failure closes the handle and throws, leaving loaded_ false so the next
 * call retries.
 */
#include "platform/net/LazyLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace qv {

LazyLibrary::LazyLibrary(std::string fileName, std::vector<const char *> functionNames)
    : fileName_(std::move(fileName)), names_(std::move(functionNames)), functions_(names_.size())
{
}

std::string LazyLibrary::ReloadForTest(std::string fileName)
{
    std::lock_guard lock(mutex_);
    // A library opened before stays open: opening it again later gives the
    // same functions.
    loaded_.store(false, std::memory_order_release);
    // Gives back the previous name so that ScopedLibraryFileName can restore it.
    return std::exchange(fileName_, std::move(fileName));
}

void LazyLibrary::load()
{
    std::lock_guard lock(mutex_);
    if (loaded_.load(std::memory_order_relaxed))
        return;
    void *handle = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        fail(nullptr, reason ? reason : "not found");
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // Clears any earlier error, so the dlerror after dlsym reports only this lookup.
        dlerror();
        functions_[i] = dlsym(handle, names_[i]);
        if (!functions_[i]) {
            const char *reason = dlerror();
            fail(handle, reason ? reason : std::string(names_[i]) + " is missing");
        }
    }
    loaded_.store(true, std::memory_order_release);
}

void LazyLibrary::fail(void *handle, const std::string &reason)
{
    if (handle)
        dlclose(handle);
    throw LibraryLoadError("Cannot load " + fileName_ + ": " + reason);
}

} // namespace qv
