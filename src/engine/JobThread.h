#pragma once

#include "engine/FileList.h"
#include "engine/ItemKinds.h"
#include "engine/Job.h"
#include "engine/JobItemThread.h"
#include "framework/worker/ProgressThread.h"
#include "platform/RunLock.h"
#include "platform/StringList.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The run of one job: its sources in stored order fill one shared file list,
// then its actions in stored order work on that list. Every item runs in this
// thread, one at a time. The outcome flags decide the follow-up job.
class TJobThread : public TXProgressThread, public TJobRun {
public:
    static constexpr int SourcesStep = 0;
    static constexpr int ActionsStep = 1;

    // The item kinds the run can make workers of; not owned. Without it every
    // item is skipped as unsupported.
    const TItemKinds *Kinds = nullptr;
    // Custom-constant values of this run.
    TStringList Constants;
    // Item value lists in stored order.
    std::vector<TStringList> Sources;
    std::vector<TStringList> Actions;
    TFileList FileList;
    std::string ErrorMessage;
    // Empty the log file before the run.
    bool ClearLogAtStart = false;
    bool SourcesFound = false;
    // Set by the item workers when they log an error line.
    std::atomic<bool> MinorError{false};
    bool MajorError = false;
    // The abort ended the run: its result is "Aborted". An abort that came
    // after the run's last abort check leaves Terminated set but not this.
    bool Aborted = false;
    // When Execute began: the job's LastExecutionDate.
    TDateTime StartDate = NullDate;
    // Saves the run's result once the run is over, before its closing lines,
    // so that a failure to save is logged inside the run. Set by the chain
    // that starts the run; throws on failure.
    std::function<void(const TJobThread &)> RecordResult;
    // Why RecordResult failed; empty when it succeeded or was not set.
    std::string RecordError;
    // The job's run lock, when the chain that starts the run hands it over:
    // released as soon as the run's work has ended.
    std::unique_ptr<TRunLock> HeldLock;

    void Execute() override;
    // How the run ended, for the choice of the follow-up job.
    TRunOutcome Outcome() const;
    void SetMinorError() override { MinorError = true; }

    // What LastExecutionResult records: "Success", or the message that ended the run.
    std::string Result() const { return ErrorMessage.empty() ? "Success" : ErrorMessage; }

private:
    void recordResult();
    // Runs one stage; returns normally when all its items ran.
    void runItems(TItemKind kind, const std::vector<TStringList> &items, int step);
    void runItem(TItemKind kind, const TItemKindEntry &entry, const TStringList &values);
};

} // namespace qv
