// The curl functions the program calls, each forwarding to libcurl's own,
// which is loaded by the first of them. A function the program starts to use
// needs one line in the table.
#define CURL_DISABLE_TYPECHECK // its checking macros would rename our definitions
#include "platform/net/CurlLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

// Each entry gives a return type, a name, the parameter list and the argument list that passes the
// parameters on. Both the index enum and the name list handed to LazyLibrary expand this list, so
// an entry's position is its slot in the loaded table.
#define QV_CURL_FUNCTIONS(X)                                                                                      \
    X(CURLcode, curl_global_init, (long flags), (flags))                                                         \
    X(CURL *, curl_easy_init, (), ())                                                                            \
    X(CURLcode, curl_easy_perform, (CURL *curl), (curl))                                                        \
    X(void, curl_easy_reset, (CURL *curl), (curl))                                                              \
    X(CURLcode, curl_easy_pause, (CURL *curl, int bitmask), (curl, bitmask))                                    \
    X(void, curl_easy_cleanup, (CURL *curl), (curl))                                                            \
    X(const char *, curl_easy_strerror, (CURLcode code), (code))                                                 \
    X(void, curl_free, (void *p), (p))                                                                           \
    X(curl_slist *, curl_slist_append, (curl_slist *list, const char *data), (list, data))                      \
    X(void, curl_slist_free_all, (curl_slist *list), (list))                                                    \
    X(CURLU *, curl_url, (), ())                                                                                 \
    X(void, curl_url_cleanup, (CURLU *handle), (handle))                                                        \
    X(CURLUcode, curl_url_get, (CURLU *handle, CURLUPart what, char **part, unsigned int flags),                \
      (handle, what, part, flags))                                                                               \
    X(CURLUcode, curl_url_set, (CURLU *handle, CURLUPart what, const char *part, unsigned int flags),           \
      (handle, what, part, flags))                                                                               \
    X(const char *, curl_url_strerror, (CURLUcode code), (code))                                                 \
    X(CURLM *, curl_multi_init, (), ())                                                                          \
    X(CURLMcode, curl_multi_cleanup, (CURLM *multi), (multi))                                                   \
    X(CURLMcode, curl_multi_add_handle, (CURLM *multi, CURL *curl), (multi, curl))                              \
    X(CURLMcode, curl_multi_remove_handle, (CURLM *multi, CURL *curl), (multi, curl))                           \
    X(CURLMcode, curl_multi_perform, (CURLM *multi, int *running), (multi, running))                            \
    X(CURLMcode, curl_multi_poll, (CURLM *multi, curl_waitfd *extra, unsigned int count, int wait, int *events), \
      (multi, extra, count, wait, events))                                                                       \
    X(CURLMcode, curl_multi_fdset, (CURLM *multi, fd_set *read, fd_set *write, fd_set *error, int *maxFd),     \
      (multi, read, write, error, maxFd))                                                                        \
    X(CURLMsg *, curl_multi_info_read, (CURLM *multi, int *left), (multi, left))                                \
    X(const char *, curl_multi_strerror, (CURLMcode code), (code))

// Forwarded by hand below: their third argument's type depends on the second.
#define QV_CURL_VARIADIC_FUNCTIONS(X)                                                                             \
    X(CURLcode, curl_easy_setopt, (CURL *curl, CURLoption option, ...), ())                                     \
    X(CURLcode, curl_easy_getinfo, (CURL *curl, CURLINFO info, ...), ())

namespace {

// Gives each function its slot number, named after it with _index (curl_easy_setopt_index below).
// The fixed list comes first and the variadic pair after, the same order as the names in
// CurlLibrary. Reordering one without the other would call the wrong function.
enum : std::size_t { QV_CURL_FUNCTIONS(QV_LAZY_INDEX) QV_CURL_VARIADIC_FUNCTIONS(QV_LAZY_INDEX) };

void *const *lazyFunctions()
{
    // Every forwarded call passes through here, so whichever curl function runs first loads
    // libcurl.
    return qv::CurlLibrary().Functions();
}

template <typename Function> Function loaded(std::size_t index)
{
    // The slot holds an untyped pointer, so it is cast back to the exact type of curl.h's
    // declaration before it is called.
    return reinterpret_cast<Function>(lazyFunctions()[index]);
}

} // namespace

namespace qv {

// A function-local static, so it is built once, on the first call, even when several threads race
// to it.
LazyLibrary &CurlLibrary()
{
    // Never destroyed: curl may still be called while other statics go.
    static LazyLibrary &library = *new LazyLibrary(
        "libcurl.so.4", {QV_CURL_FUNCTIONS(QV_LAZY_NAME) QV_CURL_VARIADIC_FUNCTIONS(QV_LAZY_NAME)});
    return library;
}

} // namespace qv

// Defines each function of the fixed list under curl's own name, passing its arguments straight on
// to the loaded one.
QV_CURL_FUNCTIONS(QV_LAZY_FORWARD)

// The argument is passed on as the type curl reads for the option's number
// range (curl.h, CURLOPTTYPE_*).
extern "C" QV_LAZY_HIDDEN CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    const auto setopt = loaded<decltype(&::curl_easy_setopt)>(curl_easy_setopt_index);
    va_list arguments;
    va_start(arguments, option);
    CURLcode rc;
    // curl.h numbers options in ranges by argument type. CURLOPT_URL (10002) lies below
    // CURLOPTTYPE_FUNCTIONPOINT and is read as void *, while CURLOPT_NOSIGNAL lies below
    // CURLOPTTYPE_OBJECTPOINT and is read as long. Callers must therefore pass a long (1L, not 1),
    // or the read goes wrong.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = setopt(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        rc = setopt(curl, option, va_arg(arguments, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        rc = setopt(curl, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        rc = setopt(curl, option, va_arg(arguments, curl_off_t));
    else
        rc = setopt(curl, option, va_arg(arguments, curl_blob *));
    // Paired with va_start before returning, whichever branch ran.
    va_end(arguments);
    return rc;
}

// Every piece of information is returned through a pointer.
extern "C" QV_LAZY_HIDDEN CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    const auto getinfo = loaded<decltype(&::curl_easy_getinfo)>(curl_easy_getinfo_index);
    va_list arguments;
    va_start(arguments, info);
    // The pointer goes on unchanged, so the caller's variable must have the type curl writes for
    // that info, such as long for CURLINFO_OS_ERRNO.
    const CURLcode rc = getinfo(curl, info, va_arg(arguments, void *));
    va_end(arguments);
    return rc;
}
