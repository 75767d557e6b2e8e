#include "platform/DataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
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

    struct Case {
        const char *quorvixHome, *xdgDataHome, *home;
        std::filesystem::path expected;
    } cases[] = {
        {quorvixHome.c_str(), xdg.c_str(), home.c_str(), quorvixHome},
        {"", xdg.c_str(), home.c_str(), dir / "xdg/quorvix"},
        {nullptr, nullptr, home.c_str(), dir / "home/.local/share/quorvix"},
    };
    for (const Case &c : cases) {
        ScopedEnv a("QUORVIX_HOME", c.quorvixHome), b("XDG_DATA_HOME", c.xdgDataHome), h("HOME", c.home);
        EXPECT_EQ(qv::DataFolder(), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.expected;
    }
}

TEST(DataFolder, UncreatableFolderIsAClearError)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "file", "x");
    ScopedEnv a("QUORVIX_HOME", (dir / "file/sub").c_str());
    try {
        qv::DataFolder();
        FAIL() << "expected an error";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find((dir / "file/sub").string()), std::string::npos) << e.what();
    }
}

} // namespace
