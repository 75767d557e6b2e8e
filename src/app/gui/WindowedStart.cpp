#include "app/gui/WindowedStart.h"

#include "app/DisplayCheck.h"
#include "engine/gui/CustomConstantsForm.h"
#include "engine/gui/JobEditor.h"
#include "engine/gui/MainWindow.h"
#include "framework/gui/GuardedApplication.h"
#include "items/ItemKindTable.h"
#include "items/gui/ItemEditorTable.h"
#include "items/accounts/gui/AccountLists.h"
#include "platform/CrontabTaskScheduler.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace qv {

namespace {

const char *const NoWindowHint = "A job runs without a window with: quorvix KEY";

// Whatever else keeps the toolkit from starting (a display that refuses us)
// ends the program with a message and status 1, not with an abort.
void toolkitStartFailed(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "quorvix: cannot open the window. %s\n", NoWindowHint);
        std::_Exit(1);
    }
}

// The program's scheduler; none when the crontab cannot be used.
std::shared_ptr<TaskScheduler> programScheduler()
{
    try {
        return std::make_shared<TCrontabTaskScheduler>();
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

int RunWindowed(int &argc, char **argv)
{
    if (const std::string reason = MissingDisplayReason(); !reason.empty()) {
        std::cerr << "quorvix: cannot open the window: " << reason << ". " << NoWindowHint << '\n';
        return 1;
    }
    const QtMessageHandler standard = qInstallMessageHandler(toolkitStartFailed);
    TGuardedApplication app(argc, argv);
    qInstallMessageHandler(standard);
    QApplication::setApplicationName("Quorvix");

    TItemKinds kinds;
    AddItemKinds(kinds);
    std::optional<TfrmQuorVixMain> window;
    if (!RunShowingErrors([&] { window.emplace(kinds, programScheduler()); }))
        return 1;
    TJobEditorServices editorServices;
    editorServices.Kinds = &kinds;
    editorServices.EditConstantValues = &TfrmCustomConstants::EditConstantValues;
    TItemEditors editors;
    AddItemEditors(editors);
    editorServices.EditItem = [&editors](TItemKind kind, int type, QWidget *jobForm, TStringList &values, int index,
                                         bool duplicate) {
        return editors.Edit(kind, type, jobForm, values, index, duplicate);
    };
    const TFormClass jobForm = JobFormClass(editorServices);
    window->Jobs().EditFormClass = &jobForm;
    AttachAccountLists(*window);
    window->show();
    return QApplication::exec();
}

} // namespace qv
