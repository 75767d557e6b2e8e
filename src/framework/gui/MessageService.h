#pragma once

#include "framework/worker/UserPrompts.h"

#include <string>

namespace qv {

// The message boxes of the windowed program: modal, centred on the screen,
// with the kind's title ("Warning", "Error", "Information", "Confirm") and the
// buttons translated. The body is shown, and copied by Ctrl+C, exactly as the
// caller composed it.
class TMessageService : public TUserPrompts {
public:
    int ShowMessageDialog(const std::string &text, TMessageKind kind, TMessageButtons buttons) override;
};

// The service every window shows its boxes through: a TMessageService unless
// another was installed (tests install a scripted one).
TUserPrompts &Prompts();
// Installs prompts (nullptr: the default service again); returns the one
// installed before.
TUserPrompts *SetPrompts(TUserPrompts *prompts);

// Shortcuts to Prompts().
int ShowMessageDialog(const std::string &text, TMessageKind kind, TMessageButtons buttons);
void ShowErrorMessage(const std::string &text);
int ConfirmMessage(const std::string &text, TMessageButtons buttons = 0);

} // namespace qv
