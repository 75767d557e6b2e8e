/*
 * Tests the download-folder part of TDownloadSourceForm through DownloadForm, a minimal subclass
 * that lays out only the folder label, edit, browse button and file-filter group. shownForm
 * follows the order the form needs: InitForm, then LoadFromValues, then show. The tests cover the
 * temporary-folder default, saving and constant collection, validation messages and the browse
 * button's folder picker.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"

#include "engine/gui/DownloadSourceForm.h"
#include "framework/files/TempFolder.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// A download source's dialog with nothing but the download folder.
class DownloadForm : public TDownloadSourceForm {
public:
    // Only places the inherited folder controls and the file-filter group in a form layout; the
    // controls themselves come from the base class.
    DownloadForm()
    {
        auto *layout = new QFormLayout(this);
        layout->addRow(lblDowloadFolder, _col_DownloadFolder);
        layout->addRow(btnDownloadFolder);
        layout->addRow(addFileFilterGroup(this));
    }
    // Does nothing, since no test here starts a job.
    void ConfigureThread(TJobItemThread &, const TStringList &) override {}
};

std::unique_ptr<DownloadForm> shownForm(const TStringList &values)
{
    auto form = std::make_unique<DownloadForm>();
    form->InitForm();
    form->LoadFromValues(values);
    form->show();
    return form;
}

} // namespace

TEST(DownloadSourceForm, AnEmptyFolderShowsTheTemporaryFolderAndTheFolderIsStored)
{
    auto form = shownForm({});
    EXPECT_TRUE(qvtest::LintForm(*form, {"DownloadFolder"}).empty());
    // With no DownloadFolder value the edit shows GetTempDir().
    EXPECT_EQ(form->_col_DownloadFolder->text().toStdString(), GetTempDir());
    form->_col_DownloadFolder->setText("/data/%const_Sender%");
    TStringList values{"Type=4"};
    form->SaveToValues(values);
    // SaveToValues adds DownloadFolder after the existing keys and keeps "Type=4".
    EXPECT_EQ(values, (TStringList{"Type=4", "DownloadFolder=/data/%const_Sender%"}));
    TStringList used;
    form->CollectUsedConstants(used);
    // The name between "%const_" and the closing "%" is collected, so "/data/%const_Sender%"
    // yields "Sender".
    EXPECT_EQ(used, TStringList{"Sender"});
}

TEST(DownloadSourceForm, Validation)
{
    struct Case {
        const char *folder;
        const char *message; // "": accepted
    };
    for (const Case &c : {Case{"/data/in", ""}, Case{"", "Download folder must be filled."},
                          Case{"/data/*", "Download folder is invalid."},
                          // A placeholder's value is known only at run time.
                          Case{"/data/%const_Day%/*?", ""}}) {
        auto form = shownForm({std::string("DownloadFolder=") + c.folder});
        // Set again after loading because an empty stored folder loads as the temporary folder.
        // The empty case needs the edit truly empty.
        form->_col_DownloadFolder->setText(c.folder);
        // The prompts are registered only after the form is built. An expected error is answered
        // with ModalOk.
        ScopedPrompts prompts;
        if (*c.message)
            prompts.Expect(TMessageKind::Error, c.message, ModalOk);
        // TryValidateAll is true exactly when the case expects no message.
        EXPECT_EQ(form->TryValidateAll(), !*c.message) << c.folder;
    }
}

TEST(DownloadSourceForm, BrowseButtonPutsTheChosenFolderIntoTheEdit)
{
    qvtest::TempDir dir;
    std::filesystem::create_directories(dir / "chosen");
    auto form = shownForm({"DownloadFolder=" + dir.path().string()});
    std::string title;
    std::vector<std::string> boxes;
    // Makes the folder picker return the chosen subfolder and record its title and any message
    // boxes. folder must stay alive until the click.
    auto folder = qvtest::chooseFolder((dir / "chosen").string(), {}, &boxes, &title);
    form->btnDownloadFolder->click();
    EXPECT_EQ(title, "Download folder");
    // Choosing the folder must raise no message box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->_col_DownloadFolder->text().toStdString(), (dir / "chosen").string());
}
