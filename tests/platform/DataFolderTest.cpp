/*
 * Checks how qv::DataFolder picks and creates its folder. Test processes get a folder under the
 * test root. Otherwise the choice is QUORVIX_HOME, then XDG_DATA_HOME, then HOME, and each case is
 * set up through ScopedEnv, which restores the variable when it goes out of scope. The tests also
 * expect every folder it makes to get mode 0700 whatever the umask, and a path that cannot be made
 * to raise a runtime_error that names it.
 */
#include "platform/DataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is saved first, so the destructor can put it
    // back, or unset it again if it was unset.
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        // setenv below may invalidate the pointer getenv returned, so the text is copied into old_
        // now.
        if (const char *old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Not owned; callers pass string literals that outlive the object.
    const char *name_;
    std::optional<std::string> old_;
};

TEST(DataFolder, TestProcessesUseTheirOwnFolder)
{
    EXPECT_EQ(qv::DataFolder(), qvtest::root() / "data");
    EXPECT_TRUE(std::filesystem::is_directory(qvtest::root() / "data"));
}

TEST(DataFolder, PrecedenceOfTheEnvironment)
{
    qvtest::TempDir dir;
    const std::string quorvixHome = (dir / "explicit").string();
    const std::string xdg = (dir / "xdg").string();
    const std::string home = (dir / "home").string();

    // In the second case an empty QUORVIX_HOME counts as unset, so XDG_DATA_HOME is used. XDG and
    // HOME paths gain a quorvix subfolder, while QUORVIX_HOME is used exactly as given.
    struct Case {
        const char *quorvixHome, *xdgDataHome, *home;
        std::filesystem::path expected;
    } cases[] = {
        {quorvixHome.c_str(), xdg.c_str(), home.c_str(), quorvixHome},
        {"", xdg.c_str(), home.c_str(), dir / "xdg/quorvix"},
        {nullptr, nullptr, home.c_str(), dir / "home/.local/share/quorvix"},
    };
    for (const Case &c : cases) {
        // The three guards are destroyed at the end of each pass, so every case starts from the
        // same outer environment.
        ScopedEnv a("QUORVIX_HOME", c.quorvixHome), b("XDG_DATA_HOME", c.xdgDataHome), h("HOME", c.home);
        EXPECT_EQ(qv::DataFolder(), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.expected;
    }
}

// Each folder made for the data folder is for the user alone, whatever the
// umask; a folder that was there keeps its mode.
TEST(DataFolder, FoldersItMakesAreTheUsersAlone)
{
    qvtest::TempDir dir;
    std::filesystem::create_directory(dir / "shared");
    std::filesystem::permissions(dir / "shared", std::filesystem::perms(0755));
    ScopedEnv a("QUORVIX_HOME", (dir / "shared/new/quorvix").c_str());
    // Under umask 022 new folders would be 0755, so the 0700 checks below show DataFolder
    // overrides the mask. The old mask is restored right after the call.
    const mode_t mask = umask(022);
    EXPECT_EQ(qv::DataFolder(), dir / "shared/new/quorvix");
    umask(mask);
    EXPECT_EQ(qvtest::modeOf(dir / "shared/new"), 0700u);
    EXPECT_EQ(qvtest::modeOf(dir / "shared/new/quorvix"), 0700u);
    EXPECT_EQ(qvtest::modeOf(dir / "shared"), 0755u);
}

TEST(DataFolder, UncreatableFolderIsAClearError)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "file", "x");
    // A path below a regular file can never be made, because its parent is not a folder.
    ScopedEnv a("QUORVIX_HOME", (dir / "file/sub").c_str());
    try {
        qv::DataFolder();
        FAIL() << "expected an error";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find((dir / "file/sub").string()), std::string::npos) << e.what();
    }
}

} // namespace
