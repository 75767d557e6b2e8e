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

TItemKinds programKinds()
{
    TItemKinds kinds;
    AddItemKinds(kinds);
    return kinds;
}

// What the job editor reaches: the program's item kinds, editors and
// constants dialog, and the account kinds its lists show names from. Fills
// editors.
TJobEditorServices editorServices(const TItemKinds &kinds, TItemEditors &editors, TEmailAccount &email,
                                  TFtpAccount &ftp)
{
    AddItemEditors(editors);
    TJobEditorServices services;
    services.Kinds = &kinds;
    services.EditConstantValues = &TfrmCustomConstants::EditConstantValues;
    services.EditItem = [&editors](TItemKind kind, int type, QWidget *jobForm, TStringList &values, int index,
                                   bool duplicate) { return editors.Edit(kind, type, jobForm, values, index, duplicate); };
    services.Accounts = {&email, &ftp};
    return services;
}

} // namespace

TWindowedProgram::TWindowedProgram()
    : kinds_(programKinds()), emailAccounts_(&EmailAccountFormClass()), ftpAccounts_(&FtpAccountFormClass()),
      jobForm_(JobFormClass(editorServices(kinds_, editors_, emailAccounts_, ftpAccounts_))),
      window_(kinds_, programScheduler())
{
    window_.Jobs().EditFormClass = &jobForm_;
    AttachAccountLists(window_);
}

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

    std::optional<TWindowedProgram> program;
    if (!RunShowingErrors([&] { program.emplace(); }))
        return 1;
    program->Window().show();
    return QApplication::exec();
}

} // namespace qv
