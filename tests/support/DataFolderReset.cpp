/*
 * Empties the test data folder after each test: the current user hive's top-level keys are deleted
 * through the registry, then every entry except the three hive files is removed, folders included.
 */
#include "DataFolderReset.h"

#include "TestSupport.h"

#include "platform/Registry.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <set>

namespace qvtest {

namespace {

const std::set<std::string> &hiveFiles()
{
    static const std::set<std::string> names{"registry.db", "registry.db-wal", "registry.db-shm"};
    return names;
}

void resetDataFolder()
{
    const std::filesystem::path folder = root() / "data";
    // There is nothing to reset when no test has created the data folder.
    if (!std::filesystem::exists(folder))
        return;
    if (std::filesystem::exists(folder / "registry.db")) {
        const auto hive = qv::Registry::CurrentUser();
        for (const std::string &key : hive->SubKeyNames(""))
            hive->DeleteKey(key);
    }
    // The hive files stay because the open connection still uses them; everything else goes.
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (!hiveFiles().contains(entry.path().filename().string()))
            std::filesystem::remove_all(entry.path());
}

} // namespace

void DataFolderReset::OnTestEnd(const ::testing::TestInfo &)
{
    try {
        resetDataFolder();
    } catch (const std::exception &e) {
        // Every later test would start from what this one left.
        std::cerr << "Cannot reset the test's data folder: " << e.what() << '\n';
        std::exit(1);
    }
}

} // namespace qvtest
