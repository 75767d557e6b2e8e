/*
 * Checks that TestFolderRefusal refuses every folder that is, holds or resolves to the data folder
 * with a message naming that folder, and accepts folders below or beside it.
 */
#include "support/TestSupport.h"

#include "engine/gui/TestFolder.h"
#include "platform/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

TEST(TestFolder, AFolderThatIsOrHoldsTheDataFolderIsRefused)
{
    const std::filesystem::path data = DataFolder();
    std::filesystem::create_directories(data / "sub");
    qvtest::TempDir other;
    // A link to the data folder must be refused like the folder itself.
    std::filesystem::create_symlink(data, other / "link");
    struct Case {
        std::string folder;
        bool refused;
    };
    // "-other" shares the data folder's name as a text prefix, yet is a different folder and must
    // be accepted.
    for (const Case &c : {Case{data.string(), true}, Case{data.string() + "/", true},
                          Case{data.parent_path().string(), true}, Case{"/", true},
                          Case{(data / "sub/..").string(), true}, Case{(other / "link").string(), true},
                          Case{(data / "sub").string(), false}, Case{other.path().string(), false},
                          Case{data.string() + "-other", false}}) {
        const std::string refusal = TestFolderRefusal(c.folder);
        EXPECT_EQ(!refusal.empty(), c.refused) << c.folder;
        if (c.refused) {
            // A refusal must quote the folder exactly as it was given.
            EXPECT_NE(refusal.find(c.folder), std::string::npos) << c.folder << ": " << refusal;
        }
    }
}
