#pragma once

#include "framework/gui/ProgressImages.h"
#include "framework/worker/ProgressView.h"
#include "platform/StringList.h"

#include <QDialog>
#include <QPointer>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace qv {

class TProgressLogModel;
class TXProgressThread;

// How a progress window looks and ends. The defaults are those of every run
// of the program.
struct TProgressOptions {
    // Step captions, translated by the window.
    std::vector<std::string> Steps;
    // State images by TStepState; none: no step shows an image.
    const TImageList *StepImages = &ProgressStateImages();
    // Prefix texts of log levels (not owned).
    const TStringList *LevelPrefixes = nullptr;
    // Empty: no such option.
    std::string SuspendLoggingCaption = "Suspend detailed logging";
    std::string AutoCloseCaption = "Close automatically on success";
    std::string LogFile; // empty: no log file
    int LogMode = 2;     // see LogModeAllows
    bool ShowLogList = true;
    bool SuspendLoggingChecked = false;
    bool CloseOnSuccess = true;
    bool CloseAfterAbort = false;
    bool CloseAfterFailure = false;
    // Abort stops the run at once; otherwise it pauses the run and asks first.
    bool AbortWithoutConfirmation = true;
};

// The modal window a worker runs under: a row per step (caption, text, state
// image), the log list, the two options, and one button that aborts the run
// and, once the run is over, closes the window.
//
// Everything runs on the window's thread: the worker's reports wait in the
// queue of TXProgressView and are drained here in batches. While a worker is
// linked the window does not close: a close request or Esc aborts the run
// instead, and a close request is carried out once the run has finished. So
// the window is never freed under a running worker.
class TXProgressForm : public QDialog, public TXProgressView {
    Q_OBJECT
public:
    explicit TXProgressForm(const TProgressOptions &options, QWidget *parent = nullptr);
    ~TXProgressForm() override;

    // Links the worker whose run the window shows; Finished clears the link.
    void Link(TXProgressThread *worker) { worker_ = worker; }
    TXProgressThread *Worker() const { return worker_; }
    // The run ended without being aborted.
    bool Success() const { return success_; }

    // The Abort button: stops (or, when asked to confirm, may stop) a linked
    // worker that is not stopped yet; with no worker linked it closes the window.
    void AbortClick();

    std::string GetLevelPrefix(int level) const;
    TStepState GetStepState(int step) const;
    std::string GetStepText(int step) const;
    int StepCount() const { return static_cast<int>(steps_.size()); }
    // Every step is done; true without steps.
    bool AllStepsOk() const;

    void AddLog(TLogLevel level, const std::string &text) override;
    void AddBlankLine() override;
    void ClearLog() override;
    void SetStepState(int step, TStepState state) override;
    void SetStepText(int step, const std::string &text) override;
    void Finished() override;

    QPushButton *AbortButton() const { return abortButton_; }
    QCheckBox *SuspendLoggingOption() const { return suspendOption_; }
    QCheckBox *CloseOnSuccessOption() const { return closeOption_; }
    QTreeView *LogList() const { return logList_; }
    const TProgressLogModel *LogModel() const { return logModel_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void ReportsWaiting() override;

private:
    struct TStepRow {
        QLabel *Caption;
        QLabel *Text;
        QLabel *Image;
        int State = StepNotSet;
        qsizetype LongestText = 0; // in characters, of the texts the row has shown
    };

    void buildStepRows(QWidget *area);
    void buildLogList();
    void buildButtonBar();
    void growToShowStep(QLabel *text);
    void drain();
    void flushLog();
    bool loggingSuspended() const;
    std::string withPrefix(TLogLevel level, const std::string &text) const;
    void appendToLogFile(const std::string &line);
    void showRow(TLogLevel level, const std::string &dateTime, std::string text);

    TProgressOptions options_;
    std::vector<TStepRow> steps_;
    QTreeView *logList_ = nullptr;
    TProgressLogModel *logModel_ = nullptr;
    QCheckBox *suspendOption_ = nullptr;
    QCheckBox *closeOption_ = nullptr;
    QPushButton *abortButton_ = nullptr;
    TXProgressThread *worker_ = nullptr;
    bool success_ = false;
    bool draining_ = false;
    bool closeRequested_ = false;
    bool logFileFailed_ = false; // said once in the list
};

} // namespace qv
