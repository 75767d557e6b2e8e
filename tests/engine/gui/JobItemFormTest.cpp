/*
 * Tests the item editor base through a source kind defined here: ListingForm edits a Path and a
 * Names field, and its worker ListingSource turns Names into file records instead of reading a
 * folder. shownForm prepares and shows a form the way EditItem would. Each test installs its
 * qvtest::OnModal watchers and ScopedPrompts before the call that opens the dialogs, because that
 * call waits until they close. The cases cover captions, result lists, empty and failing runs,
 * required fields, setup errors, view mode, the constants dialog, opening a listed file and the
 * job editor's change tracking.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"

#include "engine/CustomConstants.h"
#include "engine/JobItemThread.h"
#include "engine/gui/CustomConstantsForm.h"
#include "engine/gui/JobForm.h"
#include "engine/gui/JobItemForm.h"
#include "engine/Job.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/values/TypedValueDateTime.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// Lists the names of its Path value (separated by ";") in its folder; a name
// "!" fails the run instead.
class ListingSource : public TSourceThread {
public:
    explicit ListingSource(TJobRun *job) : TSourceThread(job)
    {
        // The pause given does nothing, so Finish never waits here.
        SetFinishPause([](std::chrono::milliseconds) {});
    }

    // Set by ListingForm::ConfigureThread from its Names field; split on ";" in Execute.
    std::string Names;

    void LoadFromValues(const TStringList &, const TStringList &) override {}
    // Step 0 matches the single "Listing" step set up by the form. When the body throws, done is
    // false: FailSteps records the message on step 0 and the step is not marked done. Finish runs
    // in both cases. For example, "a.txt;!" adds the a.txt record and then fails at "!".
    void Execute() override
    {
        SetStepState(0, StepRunning);
        const bool done = RunGuarded(
            [this] {
                TStringList names;
                names.SetJoined(Names, ";");
                for (int i = 0; i < names.Count(); ++i) {
                    if (names[i] == "!")
                        throw Exception("The listing failed");
                    // The folder gets a trailing "/", which is why result rows show "/in/". Every
                    // record has size 10 and NullDate.
                    AddFileRecord(Folder + "/", names[i], "", 10, NullDate, -1);
                }
            },
            [this](const std::string &error) { FailSteps(0, 0, 0, error); });
        if (done)
            SetStepState(0, StepDone);
        Finish();
    }
};

// A source kind of its own: Path is the folder, Names the files it lists.
class ListingForm : public TSourceForm {
public:
    // Each field's object name is "_col_" plus its value name, which the lint in the first test
    // checks against Path and Names.
    explicit ListingForm(QWidget *parent = nullptr) : TSourceForm(parent)
    {
        auto *layout = new QFormLayout(this);
        path = new QLineEdit(this);
        path->setObjectName("_col_Path");
        layout->addRow("Path", path);
        names = new QLineEdit(this);
        names->setObjectName("_col_Names");
        layout->addRow("Names", names);
        layout->addRow(addFileFilterGroup(this));
    }

    // Marking Path as required makes TestItem stop on an empty Path with "Path must be filled.".
    // ObjectName provides the wording of captions such as "New listing source".
    void InitForm() override
    {
        TSourceForm::InitForm();
        ObjectName = "Listing source";
        ThreadClass = WorkerMaker<ListingSource>();
        TWinControlLong::Get(path, true)->Required = true;
        SetProgressSteps({"Listing"});
    }
    void LoadFromValues(const TStringList &values) override
    {
        // The base loads the shared values first, such as the file filter, and then the two fields
        // are filled.
        TSourceForm::LoadFromValues(values);
        SetControlValue(path, values.Values("Path"), true);
        SetControlValue(names, values.Values("Names"), true);
    }
    void SaveToValues(TStringList &values) override
    {
        TSourceForm::SaveToValues(values);
        values.SetValue("Path", path->text().toStdString());
        values.SetValue("Names", names->text().toStdString());
    }
    // Only Path is scanned, so "%const_folder%" in Path makes Test ask for constants, while Names
    // is never scanned.
    void CollectUsedConstants(TStringList &used) override
    {
        TSourceForm::CollectUsedConstants(used);
        ExtractConstantNames(path->text().toStdString(), used, false);
    }
    // A Names value of "?" throws before the worker is touched, which the setup-error test uses.
    // The static_cast relies on ThreadClass building a ListingSource. configured keeps the
    // constants that reached the worker and stays empty when setup is never reached.
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override
    {
        if (names->text() == "?")
            throw Exception("The names cannot be read");
        auto &listing = static_cast<ListingSource &>(worker);
        listing.Setup(path->text().toStdString(), FilterValues, constants, false, ItemType);
        listing.Names = names->text().toStdString();
        configured = constants;
    }

    QLineEdit *path;
    QLineEdit *names;
    TStringList configured;
};

// A job editor as far as an item editor sees it: the constants' defaults.
struct JobWindow : QWidget {
    // The grid carries the object name under which, as the constants test shows, the item form
    // reads and stores constant defaults from its JobForm.
    JobWindow()
    {
        grid = new TValueListEditor(this);
        grid->setObjectName("_col_CustomConstants");
    }
    TValueListEditor *grid;
};

// The form as EditItem leaves it before showing it, shown.
std::unique_ptr<ListingForm> shownForm(const TStringList &values, QWidget *job = nullptr)
{
    // The form is both parented to the job window and given it as JobForm. InitForm runs before
    // LoadFromValues, and ItemType is 9, matching the values' Type=9.
    auto form = std::make_unique<ListingForm>(job);
    form->JobForm = job;
    form->ItemType = 9;
    form->InitForm();
    form->LoadFromValues(values);
    form->show();
    return form;
}

} // namespace

// An index of -1 gives "New", while the duplicate flag overrides index 3. When Cancel is clicked
// after a change, the save question is answered No, so EditItem returns false and values keep
// "/in".
TEST(JobItemForm, EditItemCaptionsByIndexAndDuplicateAndValuesOnlyWhenConfirmed)
{
    struct Case {
        int index;
        bool duplicate;
        bool save;
        const char *caption;
    };
    for (const Case &c : {Case{-1, false, true, "New listing source"}, Case{3, false, true, "Modify listing source"},
                          Case{3, true, true, "Duplicate listing source"}, Case{3, false, false, "Modify listing source"}}) {
        TStringList values{"Type=9", "Path=/in", "FilterFilenameEnabled=1", "FilterFilename=*.txt"};
        std::string caption;
        auto watch = qvtest::OnModal([](QWidget *w) { return dynamic_cast<ListingForm *>(w) != nullptr; }, [&](QWidget *w) {
            auto *form = static_cast<ListingForm *>(w);
            caption = form->windowTitle().toStdString();
            EXPECT_TRUE(qvtest::LintForm(*form, {"Path", "Names"}).empty());
            EXPECT_EQ(form->TestButton()->text(), "Test");
            // Changing Path makes the saved and discarded outcomes differ.
            form->path->setText("/out");
            (c.save ? form->SaveButton : form->CancelButton)->click();
        });
        ScopedPrompts prompts;
        if (!c.save)
            prompts.Expect(TMessageKind::Confirmation,
                           "Data of the listing source have been changed.\rDo you want to save the changes?", ModalNo);
        // EditItem returns true only when Save closed the dialog, and only then are the form's
        // values written back.
        EXPECT_EQ(TJobItemForm::EditItem<ListingForm>(nullptr, values, c.index, 9, c.duplicate), c.save);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(values.Values("Path"), c.save ? "/out" : "/in") << c.caption;
        // The filter values go through the dialog unchanged.
        EXPECT_EQ(values.Values("FilterFilename"), "*.txt");
    }
}

TEST(JobItemForm, TestListsTheFoundFilesInTheResultList)
{
    struct Case {
        const char *names;
        const char *caption;
    };
    // The caption counts the records and uses the singular for one: "1 matching file" against "2
    // matching files".
    for (const Case &c : {Case{"a.txt", "1 matching file"}, Case{"a.txt;b.txt", "2 matching files"}}) {
        auto form = shownForm({"Path=/in", std::string("Names=") + c.names});
        std::string progressCaption;
        qvtest::ResultList result;
        // The watcher closes the progress window once the run ends and records its caption.
        auto progress = qvtest::closeProgressWhenDone(&progressCaption);
        auto list = qvtest::readResultList(result);
        form->TestItem();
        EXPECT_EQ(progressCaption, "Testing listing source");
        EXPECT_EQ(result.caption, c.caption);
        EXPECT_EQ(result.columns, (std::vector<std::string>{"Folder", "Filename", "Size", "Date", "Attributes"}));
        ASSERT_FALSE(result.rows.empty());
        EXPECT_EQ(result.rows[0].Values("Name"), "a.txt");
        EXPECT_EQ(result.rows[0].Values("Folder"), "/in/");
        EXPECT_TRUE(result.viewFile);
        // No constant is used: no constants dialog, and none reached the worker.
        EXPECT_TRUE(form->configured.Empty());
    }
}

TEST(JobItemForm, TestWithoutFilesSaysSoAndAFailedTestShowsNoResult)
{
    // Without Names the worker adds no record, and an information box takes the place of the list.
    auto empty = shownForm({"Path=/in"});
    {
        auto progress = qvtest::closeProgressWhenDone();
        ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Information, "No matching files found", ModalOk);
        empty->TestItem();
    }
    // The failure shows in the progress window; no list, no box follows.
    auto failing = shownForm({"Path=/in", "Names=a.txt;!"});
    auto progress = qvtest::closeProgressWhenDone();
    failing->TestItem();
}

TEST(JobItemForm, TestOfAnInvalidDialogRunsNothing)
{
    // Path is left empty. The form must be active so the focus check below means something: after
    // the error box, focus moves to the required field.
    auto form = shownForm({});
    ASSERT_TRUE(qvtest::showActive(*form));
    ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "Path must be filled.", ModalOk);
    form->TestItem();
    EXPECT_EQ(QApplication::focusWidget(), form->path);
}

TEST(JobItemForm, AnErrorSettingUpTheTestIsShownAndTheDialogStays)
{
    // ConfigureThread throws. The message goes to an error box, and the dialog remains open.
    auto form = shownForm({"Path=/in", "Names=?"});
    ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "The names cannot be read", ModalOk);
    form->TestItem();
    EXPECT_TRUE(form->isVisible());
}

TEST(JobItemForm, ViewModeDisablesTheTestButton)
{
    auto form = std::make_unique<ListingForm>();
    form->InitForm();
    // ViewMode is set after InitForm and before show, and the shown Test button is disabled.
    form->ViewMode = true;
    form->show();
    EXPECT_FALSE(form->TestButton()->isEnabled());
}

TEST(JobItemForm, TestAsksForTheConstantsItUsesWithTheJobsDefaults)
{
    JobWindow job;
    // Only the used constant is offered. "%const_folder%" appears as "folder=/in", with the
    // default taken from the grid's "Folder" row, while "Unused" is not shown.
    job.grid->SetStrings({"Unused=1", "Folder=/in"});
    struct Case {
        const char *name;
        bool confirm;
        bool store;
        const char *storedFolder;
    };
    // Cancelling starts no run and stores nothing, even with the store box on. Confirming runs
    // with "/data", and that value reaches the job grid only when the store box stays checked.
    for (const Case &c : {Case{"cancelled", false, true, "/in"}, Case{"confirmed", true, false, "/in"},
                          Case{"confirmed and stored", true, true, "/data"}}) {
        auto form = shownForm({"Path=%const_folder%", "Names=a.txt"}, &job);
        std::string okCaption;
        std::vector<std::string> shown;
        auto constants = qvtest::OnModal(qvtest::isA<TfrmCustomConstants>(), [&](QWidget *w) {
            auto *dialog = static_cast<TfrmCustomConstants *>(w);
            okCaption = dialog->SaveButton->text().toStdString();
            for (int row = 0; row < dialog->vleCustomConstants->RowCount(); ++row)
                shown.push_back(dialog->vleCustomConstants->Name(row) + "=" + dialog->vleCustomConstants->Value(row));
            // The store option starts out checked.
            EXPECT_TRUE(dialog->cbxStoreAsDefault->isChecked());
            dialog->vleCustomConstants->SetRow(0, "folder", "/data");
            dialog->cbxStoreAsDefault->setChecked(c.store);
            (c.confirm ? dialog->SaveButton : dialog->CancelButton)->click();
        });
        // Watchers are installed only when a run will happen, because a cancelled dialog opens no
        // progress or list window.
        std::unique_ptr<qvtest::ModalWatch> progress, list;
        qvtest::ResultList result;
        if (c.confirm) {
            progress = qvtest::closeProgressWhenDone();
            list = qvtest::readResultList(result);
        }
        form->TestItem();
        EXPECT_EQ(okCaption, "Test") << c.name;
        EXPECT_EQ(shown, std::vector<std::string>{"folder=/in"}) << c.name;
        // Row 1 of the job grid is "Folder".
        EXPECT_EQ(job.grid->Value(1), c.storedFolder) << c.name;
        if (c.confirm) {
            EXPECT_EQ(form->configured.Values("folder"), "/data") << c.name;
            ASSERT_EQ(result.rows.size(), 1u) << c.name;
            EXPECT_EQ(result.rows[0].Values("Folder"), "/data/") << c.name;
        } else {
            EXPECT_TRUE(form->configured.Empty()) << c.name;
        }
    }
}

TEST(JobItemForm, ViewFileOpensTheRecordsFileThroughTheDesktop)
{
    // Row 1 of the list is c.txt, so every case opens "/in/c.txt".
    auto form = shownForm({"Path=/in", "Names=a b.txt;c.txt"});
    struct Case {
        const char *failure;
        const char *box;
    };
    // A box names the file and why it could not be opened, in the opener's
    // own words and letter case.
    for (const Case &c :
         {Case{"", nullptr},
          Case{"no program is set to open this kind of file",
               "Error viewing file /in/c.txt: no program is set to open this kind of file."},
          Case{"Viewer: EDIT.PDF is not a PDF", "Error viewing file /in/c.txt: Viewer: EDIT.PDF is not a PDF."}}) {
        // The desktop recorder is shared, so each case clears its calls and sets its own failure.
        // An empty failure lets the open succeed.
        qvtest::desktop().calls.clear();
        qvtest::desktop().failure = c.failure;
        ScopedPrompts prompts;
        if (c.box)
            prompts.Expect(TMessageKind::Error, c.box, ModalOk);
        qvtest::ResultList result;
        auto progress = qvtest::closeProgressWhenDone();
        auto list = qvtest::readResultList(result, [](TXAdHocListForm &list) {
            list.ListView()->selectionModel()->select(list.List()->Model()->index(1, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            qvtest::buttonCaptioned(&list, "View file")->click();
        });
        form->TestItem();
        // The call is recorded whether or not the open fails.
        EXPECT_EQ(qvtest::desktop().calls,
                  (std::vector<qvtest::RecordingDesktopServices::Call>{{"file", "/in/c.txt"}}));
    }
    // Cleared so the failure does not carry into later tests.
    qvtest::desktop().failure.clear();

    // The delete action's files are gone: its list offers no "View file".
    form->OffersViewFile = false;
    qvtest::ResultList result;
    auto progress = qvtest::closeProgressWhenDone();
    auto list = qvtest::readResultList(result);
    form->TestItem();
    EXPECT_FALSE(result.viewFile);
}

// An item's Test from the job editor, the constants dialog confirmed with
// the store option on: the job counts as changed only when a value did.
TEST(JobItemForm, OnlyAChangedConstantMakesTheJobEditorAskToSave)
{
    TJob jobs;
    TJobEditorServices services;
    // Whatever the source kind, the callback always opens a ListingForm, so the stored Type=1 does
    // not matter.
    services.EditItem = [](TItemKind, int type, QWidget *jobForm, TStringList &values, int index, bool duplicate) {
        return TJobItemForm::EditItem<ListingForm>(jobForm, values, index, type, duplicate);
    };
    for (const char *answer : {"/in", "/data"}) {
        TStringList fields;
        jobs.SetField("Name", "Listing", fields);
        jobs.SetField("Sources", jobs.ListToString({{"Type=1", "Path=%const_folder%", "Names=a.txt"}}), fields);
        jobs.SetField("Actions", jobs.ListToString({{"Type=0"}}), fields);
        jobs.SetField("CustomConstants", "folder=/in", fields);
        // The job is saved under a fresh key and deleted at the end of each pass.
        const std::string key = NewRegistryId(TJob::CollectionKey, 16);
        jobs.SaveFields(fields, key);

        TfrmJob job(services);
        job.Descriptor = &jobs;
        job.Id = key;
        ASSERT_TRUE(qvtest::showActive(job));
        job.lsvSources->setCurrentIndex(job.lsvSources->model()->index(0, 0));
        ScopedPrompts prompts;
        // The job's source keeps only the values of the source kinds: Names is none.
        prompts.Expect(TMessageKind::Information, "No matching files found");
        const auto isListing = [](QWidget *w) { return dynamic_cast<ListingForm *>(w) != nullptr; };
        // The constants watcher is installed inside the editor's handler, before Test is clicked,
        // because that dialog only opens while the editor is modal.
        auto editor = qvtest::OnModal(isListing, [answer](QWidget *w) {
            auto *form = static_cast<ListingForm *>(w);
            auto constants = qvtest::OnModal(qvtest::isA<TfrmCustomConstants>(), [answer](QWidget *c) {
                auto *dialog = static_cast<TfrmCustomConstants *>(c);
                dialog->vleCustomConstants->SetRow(0, "folder", answer);
                dialog->SaveButton->click();
            });
            auto progress = qvtest::closeProgressWhenDone();
            qvtest::buttonCaptioned(form, "Test")->click();
            form->CancelButton->click();
        });
        // Returns after the item editor is cancelled. The stored constant stays in the job even
        // though the item itself was not saved.
        job.btnEditSource->click();

        // An answer of "/in" equals the existing default, so the job does not count as changed.
        const bool changed = std::string(answer) != "/in";
        EXPECT_EQ(job.vleCustomConstants->Strings().Values("folder"), answer);
        if (changed)
            prompts.Expect(TMessageKind::Confirmation,
                           "Data of the job have been changed.\rDo you want to save the changes?", ModalNo);
        job.CancelButton->click();
        EXPECT_FALSE(job.isVisible()) << answer;
        // Done confirms that every expected prompt appeared, including the information box about
        // no files.
        EXPECT_TRUE(prompts.Done()) << answer;
        jobs.DeleteObject(key);
    }
}
