#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace qvtest {

// Lets this process open only a few more files than it has open now, until
// the end of the scope: what a machine with many more cores than this one
// would leave to each queued task.
class LowOpenFilesLimit {
public:
    explicit LowOpenFilesLimit(rlim_t more)
    {
        const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                            std::filesystem::directory_iterator()));
        EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &usual_), 0);
        const rlimit low{open + more, usual_.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    }
    ~LowOpenFilesLimit() { setrlimit(RLIMIT_NOFILE, &usual_); }
    LowOpenFilesLimit(const LowOpenFilesLimit &) = delete;
    LowOpenFilesLimit &operator=(const LowOpenFilesLimit &) = delete;

private:
    rlimit usual_{};
};

} // namespace qvtest
