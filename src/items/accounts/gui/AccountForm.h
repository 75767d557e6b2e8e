#pragma once

#include "framework/gui/RegistryForm.h"
#include "platform/net/HostPort.h"

#include <string>
#include <vector>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class TXProgressThread;

// The edit dialog of an account kind: the Name on top, required and unique
// within the kind; line edits of at most 256 characters (checked on save), passwords masked;
// a Test button in the bar that runs TestAccount, disabled in view mode; and
// F1 for the kind's help page, when it has one.
// A kind's dialog adds its rows below the Name (Rows) or its groups below
// those (Groups).
class TAccountForm : public TRegistryForm {
    Q_OBJECT
public:
    // helpContext 0: the kind has no help page.
    TAccountForm(QWidget *owner, int helpContext);

    // The Test button's command.
    virtual void TestAccount() = 0;

    QPushButton *TestButton() const { return testButton_; }

protected:
    QFormLayout *Rows() const { return rows_; }
    QVBoxLayout *Groups() const { return groups_; }
    // A line edit for field in layout, named by a label with caption.
    QLineEdit *AddEdit(QFormLayout *layout, const char *field, const char *caption, bool secret = false);
    // Refuses a server text that the network layer would refuse ("host[:port]"),
    // with the parser's reason; an empty text passes.
    static void CheckServer(QLineEdit *server, int defaultPort, PortText noNumber = PortText::Refuse);
    // Runs an account test under its progress window: the step rows only,
    // no log, no options, kept open until the user closes it.
    void RunTest(const std::string &caption, TXProgressThread &test, const std::vector<std::string> &steps);

private:
    QVBoxLayout *groups_;
    QFormLayout *rows_;
    QPushButton *testButton_;
};

} // namespace qv
