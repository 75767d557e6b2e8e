#include "engine/JobThread.h"

#include "engine/JobItemThread.h"
#include "engine/RunStop.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"

#include <exception>

namespace qv {

namespace {

struct StageTexts {
    const char *none;
    const char *unsupported;
    const char *kind; // "source" / "action" in the started and completed lines
};

StageTexts textsOf(TItemKind kind)
{
    if (kind == TItemKind::Source)
        return {"No sources are defined.", "* * Unsupported source skipped * *", "source"};
    return {"No actions are defined.", "* * Unsupported action skipped * *", "action"};
}

} // namespace

void TJobThread::Execute()
{
    // A stop signal aborts the run like the window's Abort, and a program
    // that ends for it waits until the run has recorded its end.
    TStoppableRun stoppable(*this);
    int stage = 0;
    StartDate = Now();
    ErrorMessage.clear();
    try {
        if (ClearLogAtStart)
            ClearLog();
        Log(LogDetail, "+ + + Job started + + +");
        SetStepState(SourcesStep, StepRunning);
        runItems(TItemKind::Source, Sources, SourcesStep);
        if (!Sources.empty())
            SourcesFound = FileList.Count() > 0;
        SetStepState(SourcesStep, StepDone);
        stage = 1;
        SetStepState(ActionsStep, StepRunning);
        runItems(TItemKind::Action, Actions, ActionsStep);
        SetStepState(ActionsStep, StepDone);
        stage = 2;
    } catch (const std::exception &e) {
        ErrorMessage = e.what();
        Log(LogError, ErrorMessage);
        MajorError = true;
        Aborted = Terminated();
    }
    if (stage < 2)
        FailSteps(stage, stage, ActionsStep, ErrorMessage);
    // The outcome is made: a stop from now on must not contradict the result.
    stoppable.Settle();
    recordResult();
    Log(LogDetail, "- - - Job completed - - -");
    Log(LogDetail, "");
    Finish();
    // The lock belongs to the work: a progress window left open with "OK"
    // must not keep a scheduled run of the job out.
    HeldLock.reset();
}

TRunOutcome TJobThread::Outcome() const
{
    return {Terminated(), MajorError, MinorError, SourcesFound};
}

void TJobThread::recordResult()
{
    RecordError.clear();
    if (!RecordResult)
        return;
    try {
        RecordResult(*this);
    } catch (const std::exception &e) {
        // The outcome stays as the run made it: the follow-up job still follows.
        RecordError = Translate("The result of the run could not be saved: ") + e.what();
        Log(LogError, RecordError);
    }
}

void TJobThread::runItems(TItemKind kind, const std::vector<TStringList> &items, int step)
{
    const StageTexts texts = textsOf(kind);
    if (items.empty()) {
        Log(LogDetail, texts.none);
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        CheckAborted();
        // A missing or malformed type is a broken record: it ends the run.
        const int type = XStrToInt(items[i].Values("Type"));
        const TItemKindEntry *entry = Kinds ? Kinds->Find(kind, type) : nullptr;
        if (entry && entry->MakeWorker)
            runItem(kind, *entry, items[i]);
        else
            Log(LogDetail, texts.unsupported);
        SetStepText(step, std::to_string(i + 1));
    }
}

void TJobThread::runItem(TItemKind kind, const TItemKindEntry &entry, const TStringList &values)
{
    std::unique_ptr<TJobItemThread> worker = entry.MakeWorker(this);
    worker->Init();
    worker->Reporting = Reporting;
    worker->LoadFromValues(values, Constants);
    worker->FileList = &FileList;
    CheckAborted();
    TChildThreadScope child(*this, *worker);
    const std::string kindText = textsOf(kind).kind;
    Log(LogDetail, "+ + " + entry.Name + " " + kindText + " started + +");
    worker->Execute();
    Log(LogDetail, "- - " + entry.Name + " " + kindText + " completed - -");
}

} // namespace qv
