#pragma once

#include <string>

namespace qv {

// The kind of a message box; it decides the box's title and icon.
enum class TMessageKind { Warning, Error, Information, Confirmation };

// Buttons of a message box, combined as a bit set.
enum TMessageButton : unsigned {
    ButtonYes = 1u << 0,
    ButtonNo = 1u << 1,
    ButtonOk = 1u << 2,
    ButtonCancel = 1u << 3,
    ButtonAbort = 1u << 4,
    ButtonRetry = 1u << 5,
    ButtonIgnore = 1u << 6,
};
using TMessageButtons = unsigned;

// How a modal window or message box was closed, numbered as windows and
// callers store it: a button's result, or ModalCancel for a box closed
// without one.
enum TModalResult : int {
    ModalNone = 0,
    ModalOk = 1,
    ModalCancel = 2,
    ModalAbort = 3,
    ModalRetry = 4,
    ModalIgnore = 5,
    ModalYes = 6,
    ModalNo = 7,
};

// The one way the program shows a message box or asks the user a question.
// The windows implement it with the framework's message service; core code
// (deletion, workers) takes it as a parameter, and tests script it.
//
// The text is shown exactly as given: callers compose it with TranslateFmt.
// Translating it again would change user data inside it (a job named "Modify
// prices" would read "Edit prices"). Title and buttons are the service's own
// and are translated by it.
class TUserPrompts {
public:
    virtual ~TUserPrompts() = default;

    // Shows the box modally; returns the modal result of the chosen button.
    virtual int ShowMessageDialog(const std::string &text, TMessageKind kind, TMessageButtons buttons) = 0;

    // An error box with the OK button.
    void ShowErrorMessage(const std::string &text) { ShowMessageDialog(text, TMessageKind::Error, ButtonOk); }
    // A confirmation with buttons plus Yes and No; returns the modal result.
    int ConfirmMessage(const std::string &text, TMessageButtons buttons = 0)
    {
        return ShowMessageDialog(text, TMessageKind::Confirmation, buttons | ButtonYes | ButtonNo);
    }
};

} // namespace qv
