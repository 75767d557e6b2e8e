/*
 * Deletes each named task even when one fails, then rethrows the first std::exception caught, so
 * one failing name does not stop the rest.
 */
#include "platform/TaskScheduler.h"

#include <exception>

namespace qv {

void TaskScheduler::DeleteTasks(const std::vector<std::string> &names)
{
    std::exception_ptr first;
    for (const std::string &name : names) {
        try {
            DeleteTask(name);
        } catch (const std::exception &) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace qv
