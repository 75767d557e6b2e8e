#pragma once

#include "engine/JobItems.h"
#include "engine/gui/JobEditor.h"
#include "framework/gui/RegistryForm.h"

#include <array>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTreeView;

namespace qv {

class TJob;
class TListViewLong;
struct TRunOutcome;
class TValueListEditor;

// The job editor: name and description, the ordered sources and actions
// (each edited in its kind's editor), the schedule, log options, custom
// constants and follow-up jobs of one job; a Test that runs the job as it
// stands without storing anything.
//
// The item lists hold the rows in run order: sources as sorted by their
// list (a column click re-sorts them, which changes the order they run in),
// actions as moved by the user. The constants grid keeps a row for every
// constant the items use; rows are only added, never removed. Saving keeps
// the job's last run as stored at that moment, so a run that ended while the
// editor was open keeps its result; a duplicate starts without one.
class TfrmJob : public TRegistryForm {
    Q_OBJECT
public:
    // The form's Descriptor, set before the first show, must be the job
    // descriptor (TJob): the job is loaded from it and saved to it, and it
    // lists the follow-up jobs.
    explicit TfrmJob(TJobEditorServices services, QWidget *parent = nullptr);
    ~TfrmJob() override;

    // The help topic of the page in front (3 to 7), opened by F1.
    int HelpContext() const;

    // Item list operations; each changes only the form's lists.
    void NewSource(int type);
    void NewAction(int type);
    void btnEditSourceClick();
    void btnDuplicateSourceClick();
    void btnDeleteSourcesClick();
    void btnEditActionClick();
    void btnDuplicateActionClick();
    void btnDeleteActionsClick();
    void btnMoveUpActionClick();
    void btnMoveDownActionClick();
    // Edit one item (index -1: a new one); true when the user confirmed.
    bool EditSource(TStringList &values, int index, bool duplicate);
    bool EditAction(TStringList &values, int index, bool duplicate);
    // The File source's editor: a file dialog, one file when editing, any
    // number of files (one row each) for new sources.
    bool EditFileSources(TStringList &values, int index, bool duplicate);
    void SourcesChanged();
    void ActionsChanged();
    // Adds an empty default for each constant an item uses that the grid
    // does not list yet; never a change of the user's.
    void CollectCustomConstants();
    // The item rows' values, in row order.
    std::vector<TStringList> SourceRows() const;
    std::vector<TStringList> ActionRows() const;

    // The Test button: runs the job as the form holds it.
    void btnTestClick();
    // The form's values as a save would store them (without the last run).
    TStringList FormFields();
    // A column click re-sorts the sources, and so changes their run order.
    void ListViewColumnClick(QAbstractItemView *view, int column) override;

    TSources Sources;
    TActions Actions;
    // The stored job's last run, as loaded; empty for a new job.
    std::string LastExecutionDate;
    std::string LastExecutionResult;

    QTabWidget *pgcJob;
    QWidget *tshGeneral;
    QWidget *tshSources;
    QWidget *tshActions;
    QWidget *tshSchedule;
    QWidget *tshAdvanced;
    QLineEdit *edtName;
    QPlainTextEdit *memDescription;
    QTreeView *lsvSources;
    QPushButton *btnNewSource;
    QPushButton *btnEditSource;
    QPushButton *btnDuplicateSource;
    QPushButton *btnDeleteSources;
    QMenu *pmeNewSource;
    QTreeView *lsvActions;
    QPushButton *btnNewAction;
    QPushButton *btnEditAction;
    QPushButton *btnDuplicateAction;
    QPushButton *btnDeleteActions;
    QPushButton *btnMoveUpAction;
    QPushButton *btnMoveDownAction;
    QMenu *pmeNewAction;
    QCheckBox *chkSchedule;
    QRadioButton *rbnOneTime;
    QRadioButton *rbnPeriodic;
    QDateEdit *dtpOn;
    QTimeEdit *dtpAt;
    // "Every" N minutes, weekly, monthly, system start, log-on.
    std::array<QRadioButton *, 5> rbnPeriods;
    QLineEdit *edtMinute;
    QTimeEdit *dtpAtWeekly;
    // Sunday to Saturday.
    std::array<QCheckBox *, 7> chkDays;
    QTimeEdit *dtpAtMonthly;
    QComboBox *cbxDay;
    QCheckBox *chkClearLog;
    // "Log every event", "Log errors only", "Don't log at all".
    std::array<QRadioButton *, 3> rbnLogLevels;
    TValueListEditor *vleCustomConstants;
    // After one source found, no source found, minor errors, a major error:
    // the box and the job it runs.
    std::array<QCheckBox *, 4> chkFollowUps;
    std::array<QComboBox *, 4> cbxFollowUpJobs;
    QPushButton *btnTest = nullptr;

protected:
    void BuildButtonBar() override;
    // Stores the job, then creates, replaces or deletes its scheduled task
    // when the schedule changed (or a new job is scheduled).
    void SaveObject() override;
    void AfterLoadControls(const TStringList &source) override;
    void BeforeSaveFields(TStringList &target) override;
    void ValidateControlExtra(QWidget *control, int pass) override;
    void showEvent(QShowEvent *event) override;

private:
    void createPages();
    QWidget *createGeneralPage();
    QWidget *createSourcesPage();
    QWidget *createActionsPage();
    QWidget *createSchedulePage();
    QWidget *createAdvancedPage();
    void setUpRules();
    void setUpItemList(QTreeView *view, const TJobItems &items, TItemKind kind, int sortCode);
    void onActivation();
    // What the form shows for a job that has no record yet.
    void applyNewJobDefaults();
    // Puts values into a list at index (-1: a new row) and selects it.
    void putItem(QTreeView *view, const TJobItems &items, const TStringList &values, bool append, int index);
    void itemsChanged(QTreeView *view, const TJobItems &items);
    std::vector<TStringList> rowsOf(QTreeView *view, const TJobItems &items) const;
    void editSelected(QTreeView *view, const TJobItems &items, bool duplicate);
    bool editItem(TItemKind kind, TStringList &values, int index, bool duplicate);
    void deleteSelected(QTreeView *view, const TJobItems &items);
    void moveSelected(bool up);
    void validateConstantNames();
    void validateWeekDays();
    // A one-time run that is past when the schedule is to be saved.
    void validateOneTimeMoment();
    // Whether saving writes the job's task: the Schedule box is ticked and the
    // job is new, its schedule was changed, or its task is missing.
    bool scheduleToSave(bool newJob);
    void saveSchedule(bool newJob);
    // Deletes the job's task, clears the Schedule box, stores the job
    // unscheduled and throws message.
    [[noreturn]] void scheduleError(const std::string &message);
    bool confirmTestConstants(TStringList &constants);
    void reportTestFollowUp(const TStringList &fields, const TRunOutcome &outcome);

    TJob &jobs() const;

    TJobEditorServices services_;
    bool activated_ = false;
};

} // namespace qv
