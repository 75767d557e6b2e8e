/*
 * Drives TActionForm's test run through a small form and action. MarkingForm offers only a file
 * filter group and builds MarkingAction, which records the subfolder of each file it is handed and
 * marks the file done unless its name starts with bad. Each test prepares the dialog helpers, then
 * calls TestItem and checks the folder dialog, the result list or the prompt. Tests that choose a
 * folder reset the remembered test folder to home, so the next one starts there.
 */
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"

#include "engine/ActionThread.h"
#include "engine/gui/ActionForm.h"
#include "engine/gui/TestFolder.h"
#include "platform/DataFolder.h"

#include <QDir>
#include <QGroupBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// The subfolders the last test handed to its action.
std::vector<std::string> handedSubfolders;

// Marks every file done, except those whose name begins with "bad".
class MarkingAction : public TActionThread {
public:
    // The finish pause is replaced by one that returns at once, so a test run does not wait.
    explicit MarkingAction(TJobRun *job) : TActionThread(job)
    {
        SetFinishPause([](std::chrono::milliseconds) {});
    }
    void LoadFromValues(const TStringList &, const TStringList &) override {}
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override
    {
        // The base step runs first; the subfolder is then noted for the tests to compare.
        TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
        handedSubfolders.push_back(subfolder);
        if (record)
            SetExecutionResult(*record, name.rfind("bad", 0) != 0, "refused");
    }
};

class MarkingForm : public TActionForm {
public:
    MarkingForm()
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(addFileFilterGroup(this));
    }
    // ObjectName feeds the folder dialog's title, which reads Marking action test folder.
    void InitForm() override
    {
        TActionForm::InitForm();
        ObjectName = "Marking action";
        ThreadClass = WorkerMaker<MarkingAction>();
    }
    // The cast holds because ThreadClass makes a MarkingAction; the form's chosen folder, filter
    // and folder options go to the action.
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override
    {
        static_cast<MarkingAction &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                   IncludeSubfolders, KeepFolderStructure, KeepRootFolder);
    }
};

std::unique_ptr<MarkingForm> shownForm()
{
    auto form = std::make_unique<MarkingForm>();
    form->InitForm();
    form->LoadFromValues({});
    form->show();
    return form;
}

} // namespace

TEST(ActionForm, TestFolderStartsAtHomeAndFollowsTheLastChoice)
{
    // Pinning the remembered folder to home makes the form's starting folder known.
    SetRememberedTestFolder(QDir::homePath().toStdString());
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "a");
    auto form = shownForm();
    EXPECT_EQ(form->TestFolder, QDir::homePath().toStdString());
    std::vector<std::string> captions;
    std::string title;
    auto folder = qvtest::chooseFolder((dir / "in").string(), {}, &captions, &title);
    auto progress = qvtest::closeProgressWhenDone();
    qvtest::ResultList result;
    auto list = qvtest::readResultList(result);
    form->TestItem();
    EXPECT_EQ(title, "Marking action test folder");
    EXPECT_EQ(captions, (std::vector<std::string>{"Include subfolders", "Keep folder structure", "Keep root folder"}));
    EXPECT_EQ(form->TestFolder, (dir / "in").string());
    EXPECT_EQ(RememberedTestFolder(), (dir / "in").string());
    // A new form starts from the folder chosen last.
    EXPECT_EQ(shownForm()->TestFolder, (dir / "in").string());
    SetRememberedTestFolder(QDir::homePath().toStdString());
}

TEST(ActionForm, ResultListShowsEachFilesResultAndMessagesOnlyWhenThereAreAny)
{
    struct Case {
        const char *file;
        std::vector<std::string> columns;
        const char *result;
    };
    const std::vector<std::string> files = {"Folder", "Filename", "Size", "Date", "Attributes"};
    // Builds the expected columns: the given leading ones followed by the five file columns.
    auto with = [&files](std::vector<std::string> first) {
        first.insert(first.end(), files.begin(), files.end());
        return first;
    };
    std::vector<QImage> images;
    // The blank first column holds the result image; Message appears only when a file failed, and
    // ExecutionResult reads 1 for success and 0 for failure.
    for (const Case &c : {Case{"good.txt", with({" "}), "1"}, Case{"bad.txt", with({" ", "Message"}), "0"}}) {
        qvtest::TempDir dir;
        qvtest::writeFile(dir / c.file, "x");
        auto form = shownForm();
        auto folder = qvtest::chooseFolder(dir.path().string());
        auto progress = qvtest::closeProgressWhenDone();
        qvtest::ResultList result;
        auto list = qvtest::readResultList(result);
        form->TestItem();
        EXPECT_EQ(result.columns, c.columns) << c.file;
        ASSERT_EQ(result.rows.size(), 1u);
        EXPECT_EQ(result.rows[0].Values("ExecutionResult"), c.result) << c.file;
        EXPECT_FALSE(result.images[0].isNull()) << c.file << ": the result's image";
        images.push_back(result.images[0]);
    }
    EXPECT_NE(images[0], images[1]) << "success and failure look different";
    SetRememberedTestFolder(QDir::homePath().toStdString());
}

TEST(ActionForm, FolderOptionsOfTheTestFolderDialog)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/sub/a.txt", "a");
    struct Case {
        bool offer;
        std::vector<bool> boxes;
        std::vector<std::string> captions;
        const char *subfolder; // "-": the file is not found
    };
    // The boxes come in this order: include subfolders, keep folder structure, keep root folder.
    // With all on, the handed subfolder keeps the root's name, in/sub; without the root it is sub,
    // and without the structure it is empty. A form that does not offer the structure shows one
    // box and hands in/sub. Unticking subfolders leaves the file in in/sub unfound.
    for (const Case &c : {Case{true, {true, true, true}, {"Include subfolders", "Keep folder structure", "Keep root folder"}, "in/sub"},
                          Case{true, {true, true, false}, {"Include subfolders", "Keep folder structure", "Keep root folder"}, "sub"},
                          Case{true, {true, false, true}, {"Include subfolders", "Keep folder structure", "Keep root folder"}, ""},
                          Case{false, {true}, {"Include subfolders"}, "in/sub"},
                          Case{false, {false}, {"Include subfolders"}, "-"}}) {
        // The recorded subfolders are shared across cases and tests, so they are cleared each
        // time.
        handedSubfolders.clear();
        auto form = std::make_unique<MarkingForm>();
        form->InitForm();
        form->OfferFolderStructure = c.offer;
        form->show();
        std::vector<std::string> captions;
        auto folder = qvtest::chooseFolder((dir / "in").string(), c.boxes, &captions);
        auto progress = qvtest::closeProgressWhenDone();
        ScopedPrompts prompts;
        qvtest::ResultList result;
        std::unique_ptr<qvtest::ModalWatch> list;
        // When nothing matches, TestItem shows an information prompt instead of the result list.
        if (std::string(c.subfolder) == "-")
            prompts.Expect(TMessageKind::Information, "No matching files found", ModalOk);
        else
            list = qvtest::readResultList(result);
        form->TestItem();
        EXPECT_EQ(captions, c.captions);
        if (list) {
            ASSERT_EQ(result.rows.size(), 1u);
            // Whatever subfolder is handed, the Folder column holds the file's real folder with a
            // trailing slash.
            EXPECT_EQ(result.rows[0].Values("Folder"), (dir / "in/sub").string() + "/");
            EXPECT_EQ(handedSubfolders, std::vector<std::string>{c.subfolder});
        } else {
            EXPECT_TRUE(handedSubfolders.empty());
        }
    }
    SetRememberedTestFolder(QDir::homePath().toStdString());
}

TEST(ActionForm, AFolderHoldingTheDataFolderIsRefusedAndNothingRuns)
{
    const std::filesystem::path data = DataFolder();
    // The data folder is created so that it can be chosen in the dialog.
    std::filesystem::create_directories(data);
    for (const std::filesystem::path &folder : {data, data.parent_path()}) {
        auto form = shownForm();
        auto choose = qvtest::chooseFolder(folder.string());
        ScopedPrompts prompts;
        // Both the data folder and its parent are refused with this error, and the form's
        // TestFolder does not become the refused folder.
        prompts.Expect(TMessageKind::Error, TestFolderRefusal(folder.string()), ModalOk);
        form->TestItem();
        EXPECT_NE(form->TestFolder, folder.string());
    }
}
