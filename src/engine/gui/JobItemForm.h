#pragma once

#include "engine/ItemKinds.h"
#include "framework/gui/ProgressImages.h"
#include "engine/gui/FormWithFileFilter.h"
#include "framework/values/TypedValue.h"
#include "platform/StringList.h"

#include <QPointer>

#include <string>
#include <vector>

class QGroupBox;
class QPushButton;

namespace qv {

class TFileList;
class TJobItemThread;

// The columns of a test run's result list: field names (with their
// TFieldType as object) and captions (with their width in pixels as object).
// A row is the file's whole record, so the row command reads any value of it
// (FullFilename: where the file is now).
struct TResultColumns {
    TStringList Fields;
    TStringList Captions;

    void Add(const std::string &field, TFieldType type, const std::string &caption, int width);
};

// The base of every item editor dialog: it edits an item's values list and
// runs the item's worker alone on the Test button, showing what it found.
//
// Each kind's dialog creates its controls in its constructor and overrides
// InitForm (calling the inherited one first), LoadFromValues, SaveToValues,
// ConfigureThread and, where it has more, CollectUsedConstants and
// DeclareResultColumns. EditItem runs the whole edit.
class TJobItemForm : public TFormWithFileFilter {
    Q_OBJECT
public:
    explicit TJobItemForm(QWidget *parent = nullptr);

    // The item's type number; -1 until EditItem sets it.
    int ItemType = -1;
    // The job editor that opened this dialog (not owned); its
    // _col_CustomConstants list holds the job's default constant values.
    QPointer<QWidget> JobForm;
    // Row images of the result list (not owned); none for sources.
    const TImageList *ResultImages = nullptr;
    // Makes the kind's worker; none: no Test run.
    TItemWorkerMaker ThreadClass;
    // The step rows of the test's progress window.
    std::vector<std::string> StepCaptions;
    // The help topic of the dialog (F1).
    int HelpContext = 0;
    // The result list offers "View file" (the delete action's files are gone).
    bool OffersViewFile = true;

    // Edits values in a new Form: true, with values changed, when the user
    // confirmed. index -1 is a new item (caption "New"), any other an
    // existing one ("Modify"); duplicate: "Duplicate".
    template <typename Form>
    static bool EditItem(QWidget *jobForm, TStringList &values, int index, int itemType, bool duplicate)
    {
        Form form(jobForm);
        return form.runEdit(jobForm, values, index, itemType, duplicate);
    }

    // False stops the test before it runs.
    virtual bool PrepareTest() { return true; }
    void SetProgressSteps(const std::vector<std::string> &steps) { StepCaptions = steps; }
    // The Test button: the item's worker alone on what the dialog holds now.
    virtual void TestItem();
    // Adds the names of the custom constants the dialog's values use.
    virtual void CollectUsedConstants(TStringList &names);
    virtual void LoadFromValues(const TStringList &values);
    virtual void SaveToValues(TStringList &values);
    static bool HasExecutionMessages(const TFileList &files);
    // Per-kind set-up before the values are loaded.
    virtual void InitForm();
    // Sets the worker up from the dialog's controls and the confirmed
    // constant values, ending in the kind's worker set-up.
    virtual void ConfigureThread(TJobItemThread &worker, const TStringList &constants) = 0;
    virtual void DeclareResultColumns(TResultColumns &columns, bool hasMessages) = 0;
    // The result list's row command: opens the record's FullFilename.
    static void ViewResultFile(const TStringList &row);

    QPushButton *TestButton() const { return testButton_; }

protected:
    // Creates the filter's group with its summary and button on parent,
    // captioned "Folder and file filter" or "File filter" by
    // MatchFolderAndFile.
    QGroupBox *addFileFilterGroup(QWidget *parent);
    // The job's default constant values and their write-back.
    TStringList jobConstantDefaults() const;
    void setJobConstantDefaults(const TStringList &defaults);
    // Asks for the values of the constants the dialog uses; false when the
    // user cancelled. constants is empty when none is used.
    bool confirmConstants(TStringList &constants);
    // Shows what the worker found: the result list, or a box saying there
    // is nothing.
    void showTestResults(const TFileList &files);

private:
    bool runEdit(QWidget *jobForm, TStringList &values, int index, int itemType, bool duplicate);
    void runTest();

    QPushButton *testButton_ = nullptr;
};

// The base of the source dialogs: the file columns in the result list.
class TSourceForm : public TJobItemForm {
    Q_OBJECT
public:
    using TJobItemForm::TJobItemForm;

    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
};

} // namespace qv
