// Jobs made in the job editor and run as cron runs them.
#include "../QuorvixRunner.h"

#include "engine/Job.h"
#include "engine/gui/JobForm.h"
#include "engine/gui/ItemEditors.h"
#include "framework/gui/DescriptorWindows.h"
#include "items/actions/gui/CMRActionForm.h"
#include "items/gui/ItemEditorTable.h"
#include "items/sources/gui/FolderSourceForm.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

namespace {

namespace fs = std::filesystem;

// Job editors whose item editors fill in a folder source over In (with its
// subfolders and their structure, the root folder kept) and a copy action to
// Out, as a user would.
class JobEditorJob : public ::testing::Test {
protected:
    // Two files are written before any test, one at the top of In and one in In/sub. A copy that
    // includes subfolders and keeps both the structure and the root folder must therefore produce
    // Out/In/a.txt and Out/In/sub/b.txt.
    JobEditorJob()
    {
        qvtest::writeFile(dir / "In/a.txt", "a");
        qvtest::writeFile(dir / "In/sub/b.txt", "b");
    }

    // No dialog is shown. The stub ignores the item type, parent, index and duplicate flag, writes
    // fixed values into the item's list and returns true so the editor keeps the item. Sources get
    // In with a trailing slash and both folder flags on; any other kind gets only Out as its Path.
    // in and out are captured by value, so the service holds its own copies of the strings.
    TJobEditorServices folderCopyEditors() const
    {
        TJobEditorServices services;
        services.EditItem = [in = in, out = out](TItemKind kind, int, QWidget *, TStringList &values, int, bool) {
            if (kind == TItemKind::Source) {
                values.SetValue("Path", in + "/");
                values.SetValue("IncludeSubfolders", "1");
                values.SetValue("KeepFolderStructure", "1");
            } else {
                values.SetValue("Path", out + "/");
            }
            return true;
        };
        return services;
    }

    // Opens the editor over key (empty: a new job) and lets edit work in it
    // before Save is clicked; returns the saved job's key.
    std::string editAndSave(const std::string &key, const std::function<void(TfrmJob &)> &edit)
    {
        // The watch is kept in a named variable so it stays alive across the modal Edit call
        // below. Clicking Save inside it is what lets Edit return.
        auto watch = qvtest::OnModal(qvtest::isA<TfrmJob>(), [&](QWidget *w) {
            auto *form = static_cast<TfrmJob *>(w);
            edit(*form);
            form->SaveButton->click();
        });
        // The job collection opens its form class (jobForm, built from the stub services) over
        // key. Edit returns the key under which the job was saved.
        return Edit(jobs, nullptr, key, false);
    }

    // Members initialise in declaration order. dir must exist before in and out are derived from
    // it, and in and out must be set before jobForm's stub captures them.
    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    const std::string out = (dir / "Out").string();
    const TFormClass jobForm = JobFormClass(folderCopyEditors());
    // jobs keeps a pointer to jobForm. Declaring jobForm first makes it outlive jobs.
    TJob jobs{nullptr, &jobForm};
};

TEST_F(JobEditorJob, AJobMadeInTheEditorIsStoredAndRunsFromTheCommandLine)
{
    qvtest::ScopedPrompts prompts;
    const std::string key = editAndSave({}, [](TfrmJob &form) {
        form.edtName->setText("Copy in to out");
        form.NewSource(int(TSourceType::Folder));
        form.NewAction(int(TActionType::Copy));
    });
    // A new job is stored under a freshly made 16-character key. The assertion stops the test
    // here, because the loads and the run below need that key.
    ASSERT_EQ(key.size(), 16u);

    const TStringList record = qvtest::loadJob(key);
    EXPECT_EQ(record.Values("Name"), "Copy in to out");
    // Only the name, source and action were touched, so the stored log level "2" comes from the
    // editor itself.
    EXPECT_EQ(record.Values("LogLevel"), "2");
    std::vector<TStringList> sources;
    std::vector<TStringList> actions;
    jobs.StringToList(record.Values("Sources"), sources);
    jobs.StringToList(record.Values("Actions"), actions);
    ASSERT_EQ(sources.size(), 1u);
    // The stored source begins with its Type, the int value of TSourceType::Folder, followed by
    // the stub's values in the order the stub set them. Comparing Text() also pins that order.
    EXPECT_EQ(sources[0].Text(),
              TStringList({"Type=1", "Path=" + in + "/", "IncludeSubfolders=1", "KeepFolderStructure=1"}).Text());
    ASSERT_EQ(actions.size(), 1u);
    // The stub sets only Path for a non-source item, so the copy action holds its Type and nothing
    // else.
    EXPECT_EQ(actions[0].Text(), TStringList({"Type=0", "Path=" + out + "/"}).Text());
    EXPECT_EQ(record.Values("LastExecutionResult"), "");

    qvtest::runJob(key);
    // The In folder reappears under Out because the root folder is kept, and sub is kept because
    // subfolders are included with their structure.
    EXPECT_EQ(qvtest::readFile(dir / "Out/In/a.txt"), "a");
    EXPECT_EQ(qvtest::readFile(dir / "Out/In/sub/b.txt"), "b");
    EXPECT_EQ(qvtest::loadJob(key).Values("LastExecutionResult"), "Success");
}

// A run that ends while the saved job is open again in the editor: the later Save must keep what
// the run wrote (result and date) while storing the new description.
TEST_F(JobEditorJob, ARunThatEndsWhileTheEditorIsOpenKeepsItsResult)
{
    qvtest::ScopedPrompts prompts;
    const std::string key = editAndSave({}, [](TfrmJob &form) {
        form.edtName->setText("Run meanwhile");
        form.NewSource(int(TSourceType::Folder));
        form.NewAction(int(TActionType::Copy));
    });
    // The job is reopened by its existing key; the returned key is not used. The run finishes
    // before the description is changed and Save is clicked.
    editAndSave(key, [&](TfrmJob &form) {
        qvtest::runJob(key);
        form.memDescription->setPlainText("changed after the run");
    });
    const TStringList record = qvtest::loadJob(key);
    EXPECT_EQ(record.Values("Description"), "changed after the run");
    EXPECT_EQ(record.Values("LastExecutionResult"), "Success");
    // A date still present after the later save shows the run's fields were not overwritten by the
    // editor's copy of the record.
    EXPECT_NE(record.Values("LastExecutionDate"), "");
    EXPECT_TRUE(fs::exists(dir / "Out/In/a.txt"));
}

TEST_F(JobEditorJob, TheProgramsOwnItemEditorsMakeAJobThatRuns)
{
    qvtest::ScopedPrompts prompts;
    TItemEditors editors;
    AddItemEditors(editors);
    TJobEditorServices services;
    // Every argument is forwarded unchanged to the program's item editor table, so each NewSource
    // and NewAction below opens a real item dialog.
    services.EditItem = [&editors](TItemKind kind, int type, QWidget *jobForm, TStringList &values, int index,
                                   bool duplicate) {
        return editors.Edit(kind, type, jobForm, values, index, duplicate);
    };
    const TFormClass realEditors = JobFormClass(services);
    // realEditors is declared before programJobs, which points at it, so it outlives that
    // collection.
    TJob programJobs(nullptr, &realEditors);

    auto folderSource = qvtest::OnModal(qvtest::isA<TfrmFolderSource>(), [&](QWidget *w) {
        auto *form = static_cast<TfrmFolderSource *>(w);
        // Only the folder and the subfolders box are set; every other option keeps the dialog's
        // default.
        form->_col_Folder->setText(QString::fromStdString(in + "/"));
        form->_col_IncludeSubfolders->setChecked(false);
        form->SaveButton->click();
    });
    auto copyAction = qvtest::OnModal(qvtest::isA<TfrmCMRAction>(), [&](QWidget *w) {
        auto *form = static_cast<TfrmCMRAction *>(w);
        form->_col_Destination->setText(QString::fromStdString(out + "/"));
        form->SaveButton->click();
    });
    // The item dialogs open nested inside this job editor, from its NewSource and NewAction calls,
    // and are answered by the two watches above before Save is clicked here.
    auto jobEditor = qvtest::OnModal(qvtest::isA<TfrmJob>(), [](QWidget *w) {
        auto *form = static_cast<TfrmJob *>(w);
        form->edtName->setText("Through the item editors");
        form->NewSource(int(TSourceType::Folder));
        form->NewAction(int(TActionType::Copy));
        form->SaveButton->click();
    });
    // An empty key makes Edit create a new job with a fresh 16-character key.
    const std::string key = Edit(programJobs, nullptr, {}, false);
    ASSERT_EQ(key.size(), 16u);
    qvtest::runJob(key);
    // The folder source's dialog keeps the folder structure and the root
    // folder by default; its subfolders were left out.
    EXPECT_EQ(qvtest::readFile(dir / "Out/In/a.txt"), "a");
    // With subfolders unchecked, In/sub is not copied, although the folder structure is kept for
    // a.txt.
    EXPECT_FALSE(fs::exists(dir / "Out/In/sub"));
    EXPECT_EQ(qvtest::loadJob(key).Values("LastExecutionResult"), "Success");
}

} // namespace
