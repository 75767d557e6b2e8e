#pragma once

#include <gtest/gtest.h>

namespace qvtest {

// Ends every test with the data folder as the process found it: an empty hive
// and no logs, locks or other files. Under ctest each test has a process of
// its own; run whole, an executable would otherwise hand one test's jobs,
// accounts and logs to the next. The hive is emptied through its open
// connection: deleting registry.db under it would leave later writes in a
// file nobody else sees.
class DataFolderReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override;
};

} // namespace qvtest
