// The main of every headless test executable: it isolates the process from the
// user's real home and data folder before any test runs.
#include "DataFolderReset.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qvtest::isolateEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new qvtest::DataFolderReset);
    const int result = RUN_ALL_TESTS();
    qvtest::removeRoot();
    return result;
}
