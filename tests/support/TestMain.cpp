// The main of every test executable: it isolates the process from the user's
// real home and data folder and selects the program's language before any test runs.
#include "TestSupport.h"
#include "framework/Translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

void isolateEnvironment()
{
    const auto &root = qvtest::root();
    std::filesystem::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    setenv("QUORVIX_HOME", (root / "data").c_str(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    isolateEnvironment();
    // The program runs in English; tests that check other languages say so themselves.
    qv::SetCurrentLanguage("en");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(qvtest::root(), ec);
    return result;
}
