#pragma once

#include <optional>
#include <string>

namespace qvtest {

// The process's local time zone (a name of the time zone database, such as
// "Europe/Budapest") for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<std::string> previous_;
};

} // namespace qvtest
