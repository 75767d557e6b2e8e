/*
 * Tests BrowseForFolder by catching the modal QFileDialog it opens with OnModal, whose callback
 * reads the title and check boxes, clicks every box and then accepts or rejects. The checks cover
 * the title, the captions with their starting states, the returned folder and the checked vector.
 * On accept each shown box writes its state back into checked, while on cancel checked keeps its
 * values and folder is emptied.
 */
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include "framework/gui/FolderDialog.h"

#include <QCheckBox>
#include <QFileDialog>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

namespace {

// Collects every check box below the dialog in findChildren order, which the caption check below
// relies on.
std::vector<QCheckBox *> checkBoxesOf(QWidget *dialog)
{
    const QList<QCheckBox *> boxes = dialog->findChildren<QCheckBox *>();
    return {boxes.begin(), boxes.end()};
}

// Adds " [x]" or " [ ]" to each caption so one list comparison checks both the text and the
// starting state.
QStringList captionsOf(const std::vector<QCheckBox *> &boxes)
{
    QStringList captions;
    for (QCheckBox *box : boxes)
        captions << box->text() + (box->isChecked() ? " [x]" : " [ ]");
    return captions;
}

} // namespace

TEST(FolderDialog, ChoosingAFolderReturnsItAndTheBoxesStates)
{
    qvtest::TempDir dir;
    std::filesystem::create_directory(dir / "in");
    const QString chosen = QString::fromStdString((dir / "in").string());
    QStringList shown;
    QString title;
    // The callback runs while the dialog is modal. Clicking each box flips its state before
    // accept, so the result shows whether the states were read back from the boxes.
    auto watch = qvtest::OnModal(qvtest::isA<QFileDialog>(), [&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        title = dialog->windowTitle();
        const std::vector<QCheckBox *> boxes = checkBoxesOf(dialog);
        shown = captionsOf(boxes);
        for (QCheckBox *box : boxes)
            box->click();
        dialog->setDirectory(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string folder = "old";
    // The second caption is empty: no box for it, and its variable stays.
    std::vector<bool> checked = {true, true, false};
    EXPECT_TRUE(BrowseForFolder(dir.path().string(), "Select folder", "Folder to scan", nullptr, folder, checked,
                                {"Include subfolders", "", "Delete afterwards"}));
    EXPECT_EQ(title, "Select folder");
    EXPECT_EQ(shown, (QStringList{"Include subfolders [x]", "Delete afterwards [ ]"}));
    EXPECT_EQ(folder, chosen.toStdString());
    // Trace: {true, true, false} has boxes only at indexes 0 and 2, and each is flipped, giving
    // {false, true, true}.
    EXPECT_EQ(checked, (std::vector<bool>{false, true, true}));
}

TEST(FolderDialog, CancellingLeavesTheBoxesVariablesAndGivesNoFolder)
{
    qvtest::TempDir dir;
    auto watch = qvtest::OnModal(qvtest::isA<QFileDialog>(), [](QWidget *w) {
        for (QCheckBox *box : checkBoxesOf(w))
            box->click();
        static_cast<QFileDialog *>(w)->reject();
    });
    std::string folder = "old";
    std::vector<bool> checked = {true};
    EXPECT_FALSE(BrowseForFolder(dir.path().string(), "Select folder", "", nullptr, folder, checked,
                                 {"Include subfolders"}));
    // Even the "old" value is replaced by the empty text on cancel, while the clicked box does not
    // reach checked.
    EXPECT_EQ(folder, "");
    EXPECT_EQ(checked, std::vector<bool>{true});
}

TEST(FolderDialog, WithoutCaptionsThereAreNoBoxes)
{
    qvtest::TempDir dir;
    // The 99 makes the check fail if the callback never ran.
    size_t boxes = 99;
    auto watch = qvtest::OnModal(qvtest::isA<QFileDialog>(), [&](QWidget *w) {
        boxes = checkBoxesOf(w).size();
        static_cast<QFileDialog *>(w)->reject();
    });
    std::string folder;
    std::vector<bool> checked;
    EXPECT_FALSE(BrowseForFolder(dir.path().string(), "Select folder", "", nullptr, folder, checked, {}));
    EXPECT_EQ(boxes, 0u);
}
