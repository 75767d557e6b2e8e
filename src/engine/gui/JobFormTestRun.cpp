// The job editor's Test: the job as the form holds it runs for real under the
// progress window, with no log file and nothing stored; the follow-up job a
// real run would start is only named.
#include "engine/gui/JobForm.h"

#include "engine/CustomConstants.h"
#include "engine/ItemKinds.h"
#include "engine/Job.h"
#include "engine/JobRun.h"
#include "engine/JobTestRun.h"
#include "engine/JobThread.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/ExecuteWithProgress.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/text/Translation.h"

#include <QPushButton>

namespace qv {

bool TfrmJob::confirmTestConstants(TStringList &constants)
{
    if (constants.Count() == 0 || !services_.EditConstantValues)
        return true;
    bool store = true;
    if (!services_.EditConstantValues(constants, store, true, btnTest->text().toStdString()))
        return false;
    if (!store)
        return true;
    TStringList defaults = vleCustomConstants->Strings();
    const std::string before = defaults.Text();
    StoreChangedValues(constants, defaults);
    // Values confirmed as they were change nothing the editor must save.
    if (defaults.Text() != before) {
        SetControlValue(vleCustomConstants, defaults.Text(), false);
        ClearSaved(vleCustomConstants);
    }
    return true;
}

void TfrmJob::btnTestClick()
{
    if (!TryValidateAll())
        return;
    // Every constant of the grid, empty defaults included: a test runs for
    // real, and a constant left out would expand to "" ("%const_DEST%/out"
    // would write to "/out").
    TStringList constants = vleCustomConstants->Strings();
    if (!confirmTestConstants(constants))
        return;
    const TStringList fields = FormFields();
    const TItemKinds none;
    TJobThread run;
    SetupJobTestRun(run, jobs(), fields, constants, services_.Kinds ? *services_.Kinds : none);
    TProgressOptions options;
    options.Steps = {"Sources", "Actions"};
    options.LevelPrefixes = &LevelNames();
    options.LogMode = run.Reporting.LogMode;
    options.CloseOnSuccess = false;
    XExecuteWithProgress(Translate("Testing job"), run, options, this);
    reportTestFollowUp(fields, run.Outcome());
}

void TfrmJob::reportTestFollowUp(const TStringList &fields, const TRunOutcome &outcome)
{
    const std::string text = JobTestFollowUpText(jobs(), outcome, fields);
    if (!text.empty())
        ShowMessageDialog(text, TMessageKind::Information, ButtonOk);
}

} // namespace qv
