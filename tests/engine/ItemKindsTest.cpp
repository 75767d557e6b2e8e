#include "engine/ItemKinds.h"
#include "engine/JobItemThread.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace qv;

class FakeSource : public TSourceThread {
public:
    using TSourceThread::TSourceThread;
    void LoadFromValues(const TStringList &, const TStringList &) override {}
};

TEST(ItemKinds, EntriesCarryTheStoredTypesNameAndMaker)
{
    TItemKinds kinds;
    kinds.AddSource(TSourceType::Folder, WorkerMaker<FakeSource>());
    kinds.AddAction(TActionType::Attributes, WorkerMaker<FakeSource>());

    const TItemKindEntry *folder = kinds.Find(TItemKind::Source, 1);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Name, "Folder");
    EXPECT_NE(folder->MakeWorker(nullptr), nullptr);
    ASSERT_NE(kinds.Find(TItemKind::Action, 4), nullptr);
    EXPECT_EQ(kinds.Find(TItemKind::Action, 4)->Name, "Set attribute");

    // The same number in the other list, or a known type nobody added, is no kind.
    EXPECT_EQ(kinds.Find(TItemKind::Action, 1), nullptr);
    EXPECT_EQ(kinds.Find(TItemKind::Source, 0), nullptr);
    EXPECT_EQ(kinds.Find(TItemKind::Source, -1), nullptr);
}

TEST(ItemKinds, ATypeNumberWithoutANameIsRefused)
{
    TItemKinds kinds;
    EXPECT_THROW(kinds.AddSource(TSourceType(5), WorkerMaker<FakeSource>()), std::logic_error);
    EXPECT_THROW(kinds.AddAction(TActionType(14), WorkerMaker<FakeSource>()), std::logic_error);
    EXPECT_THROW(kinds.AddAction(TActionType(-1), WorkerMaker<FakeSource>()), std::logic_error);
}

} // namespace
