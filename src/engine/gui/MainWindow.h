#pragma once

#include "engine/Job.h"
#include "engine/gui/JobEditor.h"
#include "framework/gui/BoundForm.h"
#include "platform/StringList.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QTimer;
class QToolButton;
class QTreeView;

namespace qv {

class TItemKinds;
class TaskScheduler;

// The windowed program's one main window: the list of every stored job with
// the commands to create, edit, duplicate, delete, run them and view their
// logs, the account lists and help. It runs jobs interactively, each under a
// progress window, followed by the follow-up jobs their outcomes choose.
//
// The list shows what was stored when it was last filled; a check every 60
// seconds refills it when any job's stored last run differs from what was
// stored then, so runs made by other processes (the scheduler) show up,
// whenever they started.
class TfrmQuorVixMain : public QMainWindow, public TBoundForm {
    Q_OBJECT
public:
    // Opens the list window of one account kind on behalf of owner.
    using TOpenList = std::function<void(QWidget *owner)>;

    // kinds are the item kinds runs can make workers of; scheduler is the
    // program's (none: the list has no "Next execution" column).
    TfrmQuorVixMain(const TItemKinds &kinds, std::shared_ptr<TaskScheduler> scheduler, QWidget *parent = nullptr);
    ~TfrmQuorVixMain() override;

    TJob &Jobs() { return jobs_; }
    QTreeView *JobList() const { return lsvJobs_; }
    QTimer *RefreshTimer() const { return tmrRefresh_; }

    // Refills the job list keeping its selection.
    void RefreshJobs();
    // The timer's check: refreshes when any job's stored last run changed.
    void RefreshTimerCheck();
    // One interactive link: runs the job stored under key, holding its run
    // lock; returns the key of its follow-up job, empty for none. A job
    // running elsewhere (a scheduled run) is said to be running and not run.
    std::string RunJob(const std::string &key);

    // The commands of the toolbar and menus.
    void btnNewClick();
    void btnEditClick();
    void btnDuplicateClick();
    void btnDeleteClick();
    void btnRunClick();
    void btnViewLogClick();
    void mitMailServersClick();
    void mitFtpServersClick();
    void mitQuorVixHelpClick();
    void mitAboutClick();

    // The constants dialog of a run (TfrmCustomConstants unless replaced);
    // without one a run uses the stored defaults.
    TEditConstantValues EditConstantValues;
    // The account list windows, set by the program once they exist.
    TOpenList OpenEmailAccounts;
    TOpenList OpenFtpAccounts;

    void UpdateControlStates() override;
    void FillSelectionControl(QWidget *control) override;

protected:
    void CloseForm(int modalResult) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildToolBar();
    void buildMenus();
    void bindJobList();
    // icon: the image's freedesktop name (ThemeIcon).
    QToolButton *addToolButton(const char *name, const char *caption, const char *icon,
                               void (TfrmQuorVixMain::*click)());
    QAction *addMenuItem(QMenu *menu, const char *name, const char *caption, void (TfrmQuorVixMain::*click)());
    // The selected jobs' keys, CR LF joined; empty without a selection.
    std::string selectedKeys();
    // Refills the list; the stored last runs are read first, so a run saved
    // while the list fills is seen by the next check.
    void refill(bool keepSelection);
    // Keeps every column in view: the result column takes the room the others
    // leave, and a long name gives way so that it keeps some.
    void fitColumnsToList();
    // The one way jobs are edited; returns the key of the saved job, empty
    // when nothing was saved.
    std::string editJob(const std::string &key, bool duplicate);
    void editSelected(bool duplicate);
    void openList(const TOpenList &open);
    void editText(const char *slot);
    void selectAllJobs();

    const TItemKinds &kinds_;
    TJob jobs_;
    QTreeView *lsvJobs_;
    QTimer *tmrRefresh_;
    // Menu items enabled as their toolbar buttons are.
    std::map<QAction *, QToolButton *> followers_;
    std::map<std::string, TLastExecution> shownRuns_;
};

} // namespace qv
