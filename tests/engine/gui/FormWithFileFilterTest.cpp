/*
 * Tests the file-filter summary that item editors share. A minimal editor holding only the filter
 * group gets stored filter values, and the tests check the label text and tooltip built from them.
 * The filter dialog is then opened through the browse button and either cancelled or saved. Each
 * dialog is answered by a harness watch that must exist before the click opening it, and each
 * watch lives in its own block so it ends before the checks that follow. ShowFilterSummary is also
 * called directly to show how a key prefix chooses which values are read.
 */
#include "engine/gui/FileFilterForm.h"
#include "engine/gui/FormWithFileFilter.h"
#include "support/gui/GuiHarness.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// An item editor with nothing but its filter.
class FilterEditor : public TFormWithFileFilter {
public:
    // Builds the group box, label and button that the inherited filter members point to; the label
    // wraps, so a long summary grows in height rather than pushing the button aside.
    FilterEditor()
    {
        auto *layout = new QVBoxLayout(this);
        gbxFileFilter = new QGroupBox("File filter", this);
        auto *row = new QHBoxLayout(gbxFileFilter);
        lblFileFilter = new QLabel(gbxFileFilter);
        lblFileFilter->setWordWrap(true);
        btnFileFilter = new QPushButton("...", gbxFileFilter);
        row->addWidget(lblFileFilter);
        row->addWidget(btnFileFilter);
        layout->addWidget(gbxFileFilter);
    }
};

// Wraps OnModal so the action gets the dialog already as a TfrmFileFilter; the isA matcher is what
// makes the static_cast below match the widget's real type.
std::unique_ptr<qvtest::ModalWatch> onDialog(std::function<void(TfrmFileFilter &)> action)
{
    return qvtest::OnModal(qvtest::isA<TfrmFileFilter>(),
                           [action](QWidget *w) { action(*static_cast<TfrmFileFilter *>(w)); });
}

} // namespace

TEST(FormWithFileFilter, TheSummaryFollowsTheEditedFilter)
{
    ScopedPrompts prompts;
    FilterEditor editor;
    // Size-from 10 with unit 1 appears as >=10KB in the expected summary; the parts are joined by
    // a comma and space in the label and by a comma and newline in the tooltip.
    editor.FilterValues = {"FilterFilenameEnabled=1", "FilterFilename=*.txt", "FilterFileSizeFromEnabled=1",
                           "FilterFileSizeFrom=10", "FilterFileSizeFromUnit=1"};
    // UseDate false is what the first dialog checks for when it expects the date group to be
    // hidden.
    editor.UseDate = false;
    editor.show();
    EXPECT_EQ(editor.lblFileFilter->text(), "*.txt, >=10KB");
    EXPECT_EQ(editor.lblFileFilter->toolTip(), "*.txt,\n>=10KB");
    // Showing the stored values is not a change, so the editor starts out saved.
    EXPECT_TRUE(editor.Saved);

    {
        auto watch = onDialog([](TfrmFileFilter &form) {
            EXPECT_FALSE(form.gbxDate->isVisible()) << "the editor's kind tests no dates";
            EXPECT_EQ(form.windowTitle(), "Folder and file filter");
            form.CancelButton->click();
        });
        // The click runs the dialog's modal loop; the watch acts inside that loop, and the cancel
        // or save ends it before the click returns.
        editor.btnFileFilter->click();
    }
    EXPECT_EQ(editor.lblFileFilter->text(), "*.txt, >=10KB");
    EXPECT_TRUE(editor.Saved) << "a cancelled filter is no change";

    {
        auto watch = onDialog([](TfrmFileFilter &form) {
            form.findChild<QLineEdit *>("_col_Filename")->setText("*.doc");
            // The size-from box starts ticked from the stored values, so this click unticks it and
            // the size part leaves the summary, leaving only *.doc.
            form.findChild<QCheckBox *>("_col_SizeFromEnabled")->click();
            form.SaveButton->click();
        });
        editor.btnFileFilter->click();
    }
    EXPECT_EQ(editor.FilterValues.Values("FilterFilename"), "*.doc");
    EXPECT_EQ(editor.lblFileFilter->text(), "*.doc");
    EXPECT_EQ(editor.lblFileFilter->toolTip(), "*.doc");
    EXPECT_FALSE(editor.Saved) << "closing now offers to save";
    ASSERT_TRUE(editor.SaveButton);
    EXPECT_TRUE(editor.SaveButton->isEnabled());
}

TEST(FormWithFileFilter, AnEmptyFilterShowsNoHint)
{
    ScopedPrompts prompts;
    FilterEditor editor;
    // With an empty prefix the ZIP_ keys match nothing and the summary is empty; passing "ZIP_" as
    // the prefix reads the same values.
    editor.ShowFilterSummary({"ZIP_FilterFilenameEnabled=1", "ZIP_FilterFilename=a"}, editor.lblFileFilter, true,
                             true, "");
    EXPECT_EQ(editor.lblFileFilter->text(), "");
    EXPECT_EQ(editor.lblFileFilter->toolTip(), "");
    editor.ShowFilterSummary({"ZIP_FilterFilenameEnabled=1", "ZIP_FilterFilename=a"}, editor.lblFileFilter, true,
                             true, "ZIP_");
    EXPECT_EQ(editor.lblFileFilter->text(), "a");
    // A null label with an empty list is passed to check that the call returns without touching
    // any widget.
    editor.ShowFilterSummary({}, nullptr, true, true, "");
}
