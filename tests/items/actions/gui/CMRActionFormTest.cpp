/*
 * Checks the shared editor of the copy, move and rename actions. The tests cover round trips of
 * stored values, a new item's defaults, the title, destination group and result columns for each
 * type, validation of the destination and retry fields, and real test runs in a temporary folder.
 * Dialogs worked through TJobItemForm::EditItem are handled by an OnModal watcher that acts on the
 * form and saves. The other tests build the form with the local shownForm and call its methods
 * directly. The runs arm folder, progress and result-list watchers before TestItem, then set the
 * remembered test folder back to the home folder.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"

#include "engine/gui/TestFolder.h"
#include "items/actions/gui/CMRActionForm.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// The controls LintForm checks on this form.
const std::vector<std::string> Fields = {"Destination", "DestinationRegEx", "Overwrite", "Retry", "RetryCount",
                                         "RetryDelay"};

// Sets ItemType, then calls InitForm, then loads the values, in the same order as
// qvtest::shownForm. No modal loop is run, so the form's methods can be called at once.
std::unique_ptr<TfrmCMRAction> shownForm(TActionType type, const TStringList &values)
{
    auto form = std::make_unique<TfrmCMRAction>();
    form->ItemType = int(type);
    form->InitForm();
    form->LoadFromValues(values);
    form->show();
    return form;
}

} // namespace

TEST(CMRActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // Overwrite=2 is expected to select the _col_Overwrite_val_2 radio button, and Retry=1 to tick
    // the retry box.
    const TStringList stored{"Type=1",        "Path=/out/\\1",  "PathRegex=1",   "Overwrite=2",
                             "Retry=1",       "RetryCount=12",  "RetryDelay=30", "FilterFilenameEnabled=1",
                             "FilterFilename=^/in/(.*)$", "FilterFilenameRegex=1"};
    TStringList values = stored;
    auto watch = qvtest::OnModal(qvtest::isA<TfrmCMRAction>(), [](QWidget *w) {
        auto *form = static_cast<TfrmCMRAction *>(w);
        EXPECT_TRUE(qvtest::LintForm(*form, Fields).empty());
        EXPECT_EQ(form->_col_Destination->text(), "/out/\\1");
        EXPECT_TRUE(form->_col_DestinationRegEx->isChecked());
        EXPECT_TRUE(form->_col_Overwrite_val_2->isChecked());
        EXPECT_TRUE(form->_col_Retry->isChecked());
        EXPECT_EQ(form->_col_RetryCount->text(), "12");
        EXPECT_EQ(form->_col_RetryDelay->text(), "30");
        // Picking another overwrite choice and then the stored one again must leave Overwrite=2 in
        // the saved values.
        form->_col_Overwrite_val_0->click();
        form->_col_Overwrite_val_2->click();
        form->SaveButton->click();
    });
    // Index 0 edits an existing item, so the values come back rewritten from the controls.
    EXPECT_TRUE(TJobItemForm::EditItem<TfrmCMRAction>(nullptr, values, 0, 1, false));
    EXPECT_EQ(values, stored);
}

TEST(CMRActionForm, ANewItemGetsTheDefaults)
{
    TStringList values{"Type=0"};
    auto watch = qvtest::OnModal(qvtest::isA<TfrmCMRAction>(), [](QWidget *w) {
        auto *form = static_cast<TfrmCMRAction *>(w);
        // A new item has retry unticked, so its count edit starts disabled.
        EXPECT_FALSE(form->_col_RetryCount->isEnabled());
        form->_col_Destination->setText("/out");
        form->SaveButton->click();
    });
    EXPECT_TRUE(TJobItemForm::EditItem<TfrmCMRAction>(nullptr, values, -1, 0, false));
    // Only the destination was typed; the rest are the new item's defaults: Overwrite=1,
    // RetryCount=3, RetryDelay=5.
    EXPECT_EQ(values, (TStringList{"Type=0", "Path=/out", "PathRegex=0", "Overwrite=1", "Retry=0", "RetryCount=3",
                                   "RetryDelay=5"}));
}

TEST(CMRActionForm, EachTypeHasItsTitleDestinationCaptionAndColumns)
{
    struct Case {
        TActionType type;
        const char *title;
        const char *group;
        bool browse;
        std::vector<std::string> extraColumns;
    };
    for (const Case &c :
         {Case{TActionType::Copy, "New copy action", "Destination folder and filename", true,
               {"Destination folder", "Destination filename"}},
          Case{TActionType::Move, "New move action", "Destination folder", true, {"Destination folder"}},
          Case{TActionType::Rename, "New rename action", "Destination filename", false, {"Destination filename"}}}) {
        auto form = shownForm(c.type, {});
        EXPECT_EQ(form->windowTitle().toStdString(), c.title);
        EXPECT_EQ(form->gbxDestination->title().toStdString(), c.group);
        EXPECT_EQ(form->btnDestination->isVisible(), c.browse) << c.title;
        // Each type's help context is its numeric type plus 20.
        EXPECT_EQ(form->HelpContext, int(c.type) + 20);
        TResultColumns columns;
        form->DeclareResultColumns(columns, false);
        std::vector<std::string> captions;
        // Captions from index 6 on are the type's own columns, after the six shared ones.
        for (int k = 6; k < columns.Captions.Count(); ++k)
            captions.push_back(columns.Captions[k]);
        // " " and the five file columns come first.
        EXPECT_EQ(captions, c.extraColumns) << c.title;
        EXPECT_EQ(columns.Captions[1], "Folder");
    }
}

TEST(CMRActionForm, Validation)
{
    struct Case {
        TActionType type;
        const char *destination;
        bool regex;
        bool retry;
        const char *count;
        const char *delay;
        const char *message; // "": accepted
    };
    // The error text starts with the caption of the destination group, here the copy action's
    // caption.
    const char *const mustFill = "Destination folder and filename - Destination must be filled.";
    for (const Case &c : {
             Case{TActionType::Copy, "", false, false, "3", "5", mustFill},
             Case{TActionType::Copy, "/out/*.bak", false, false, "3", "5", ""},
             Case{TActionType::Copy, "/out/a\tb", false, false, "3", "5",
                  "Destination folder and filename - Destination is invalid."},
             Case{TActionType::Rename, "*.bak", false, false, "3", "5", ""},
             Case{TActionType::Rename, "sub/*.bak", false, false, "3", "5",
                  "Destination filename - Destination is invalid."},
             Case{TActionType::Rename, "sub/\\1", true, false, "3", "5", ""},
             Case{TActionType::Rename, "%const_Dir%/a.txt", false, false, "3", "5", ""},
             Case{TActionType::Rename, "c:a.txt", false, false, "3", "5", ""},
             Case{TActionType::Copy, "/out", false, true, "", "5", "Retry if in use - Retry attempts must be filled."},
             Case{TActionType::Copy, "/out", false, true, "-1", "5",
                  "Retry if in use - Retry attempts cannot be less than \"0\"."},
             Case{TActionType::Copy, "/out", false, true, "3", "x",
                  "Retry if in use - Delay between retries - seconds must contain an integer number."},
             Case{TActionType::Copy, "/out", false, true, "9999", "0", ""},
             // Unticked, the retry edits need no value.
             Case{TActionType::Copy, "/out", false, false, "", "5", ""},
         }) {
        auto form = shownForm(c.type, {std::string("Path=") + c.destination, std::string("PathRegex=") + (c.regex ? "1" : "0"),
                                       std::string("Retry=") + (c.retry ? "1" : "0"),
                                       std::string("RetryCount=") + c.count, std::string("RetryDelay=") + c.delay});
        // An empty value shows the default; the case wants it empty.
        form->_col_RetryCount->setText(c.count);
        ScopedPrompts prompts;
        // A case with a message expects exactly that error prompt, and TryValidateAll then returns
        // false.
        if (*c.message)
            prompts.Expect(TMessageKind::Error, c.message, ModalOk);
        EXPECT_EQ(form->TryValidateAll(), !*c.message) << c.destination << " " << c.count << " " << c.delay;
    }
}

TEST(CMRActionForm, TestOfAMoveListsTheNewPlacesAndMovesTheFiles)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "a");
    qvtest::writeFile(dir / "in/sub/b.txt", "b");
    auto form = shownForm(TActionType::Move, {"Path=" + (dir / "out").string()});
    // The two files show as "2 matching files" below, so in/sub/b.txt is part of the run.
    auto folder = qvtest::chooseFolder((dir / "in").string(), {true, true, false});
    std::string caption;
    auto progress = qvtest::closeProgressWhenDone(&caption);
    qvtest::ResultList result;
    auto list = qvtest::readResultList(result);
    form->TestItem();
    // Resets the remembered test folder so that later tests start from the home folder.
    SetRememberedTestFolder(QDir::homePath().toStdString());
    EXPECT_EQ(caption, "Testing move action");
    EXPECT_EQ(result.caption, "2 matching files");
    EXPECT_EQ(result.columns, (std::vector<std::string>{" ", "Folder", "Filename", "Size", "Date", "Attributes",
                                                        "Destination folder"}));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].Values("ExecutionResult"), "1");
    // Folders end with "/", and a file from a subfolder keeps that subfolder under the
    // destination: in/sub/b.txt gets out/sub/.
    EXPECT_EQ(result.rows[0].Values("DestinationFolder"), (dir / "out").string() + "/");
    EXPECT_EQ(result.rows[1].Values("DestinationFolder"), (dir / "out/sub").string() + "/");
    // The tree lists only files under out, so the test really moved them.
    EXPECT_EQ(qvtest::fileTree(dir.path()),
              (std::map<std::string, std::string>{{"out/a.txt", "a"}, {"out/sub/b.txt", "b"}}));
}

TEST(CMRActionForm, ViewFileOpensTheFileWhereItWent)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "a");
    // The "*.bak" mask in the destination gives a.txt the name a.bak.
    auto form = shownForm(TActionType::Copy, {"Path=" + (dir / "out/*.bak").string()});
    auto folder = qvtest::chooseFolder((dir / "in").string(), {true, false, false});
    auto progress = qvtest::closeProgressWhenDone();
    // Clears earlier desktop calls so that only the one made by View file is compared.
    qvtest::desktop().calls.clear();
    qvtest::ResultList result;
    // While the result list is open, the first row is selected and View file pressed; the call
    // must name the copy, not the source.
    auto list = qvtest::readResultList(result, [](TXAdHocListForm &list) {
        list.ListView()->selectionModel()->select(list.List()->Model()->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        qvtest::buttonCaptioned(&list, "View file")->click();
    });
    form->TestItem();
    SetRememberedTestFolder(QDir::homePath().toStdString());
    EXPECT_EQ(qvtest::desktop().calls,
              (std::vector<qvtest::RecordingDesktopServices::Call>{{"file", (dir / "out/a.bak").string()}}));
    EXPECT_TRUE(std::filesystem::exists(dir / "out/a.bak"));
}
