/*
 * Sets TZ for the object's life, then restores or unsets it; tzset makes local-time conversions
 * see each change.
 */
#include "support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace qvtest {

ScopedTimeZone::ScopedTimeZone(const char *zone)
{
    if (const char *old = std::getenv("TZ"))
        previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    previous_ ? setenv("TZ", previous_->c_str(), 1) : unsetenv("TZ");
    tzset();
}

} // namespace qvtest
