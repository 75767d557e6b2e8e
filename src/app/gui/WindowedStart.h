#pragma once

#include "engine/ItemKinds.h"
#include "engine/gui/ItemEditors.h"
#include "engine/gui/MainWindow.h"
#include "framework/gui/FormClass.h"
#include "items/accounts/EmailAccount.h"
#include "items/accounts/FtpAccount.h"

namespace qv {

// The windowed program's parts, wired as the program runs them: the item
// kinds and editors, the account kinds the job editor's lists name accounts
// by, the job editor and the main window over them. Needs the application
// object; the window is not shown yet.
class TWindowedProgram {
public:
    TWindowedProgram();

    TfrmQuorVixMain &Window() { return window_; }

private:
    TItemKinds kinds_;
    TItemEditors editors_;
    TEmailAccount emailAccounts_;
    TFtpAccount ftpAccounts_;
    TFormClass jobForm_;
    // Last, so that it goes before what it and its job editor use.
    TfrmQuorVixMain window_;
};

// The windowed program: the main window until the user quits. Returns the
// process's exit status; without a display it says so on stderr and gives 1.
int RunWindowed(int &argc, char **argv);

} // namespace qv
