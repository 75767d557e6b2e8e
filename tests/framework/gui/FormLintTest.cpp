/*
 * Tests qvtest::LintForm on a small TXForm. A sound form gives an empty fault list. The second
 * test breaks it in several ways and expects one message for each fault, in a fixed order.
 */
#include "framework/gui/XForm.h"
#include "support/gui/FormLint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using Faults = std::vector<std::string>;

namespace {

// A small editor as later forms are built: a labelled edit, a combo and a
// group of check boxes standing for values.
class SampleForm : public qv::TXForm {
public:
    // Controls carry "_col_<field>" names, with "_val_<n>" on the check box. Each edit and combo
    // gets a label bound with setBuddy, and the check box, which shows its own caption, draws no
    // fault without one.
    SampleForm()
    {
        auto *layout = new QVBoxLayout(this);
        name = new QLineEdit(this);
        name->setObjectName("_col_Name");
        nameLabel = new QLabel("&Name", this);
        nameLabel->setBuddy(name);
        layout->addWidget(nameLabel);
        layout->addWidget(name);
        account = new QComboBox(this);
        account->setObjectName("_col_Account");
        accountLabel = new QLabel("&Account", this);
        accountLabel->setBuddy(account);
        layout->addWidget(accountLabel);
        layout->addWidget(account);
        auto *check = new QCheckBox("Overwrite", this);
        check->setObjectName("_col_Overwrite_val_1");
        layout->addWidget(check);
    }

    QLineEdit *name;
    QLabel *nameLabel;
    QComboBox *account;
    QLabel *accountLabel;
};

} // namespace

TEST(FormLint, ASoundFormHasNoFaults)
{
    SampleForm form;
    // "account" in lower case still matches "_col_Account", so field names are compared regardless
    // of case.
    EXPECT_EQ(qvtest::LintForm(form, {"Name", "account", "Overwrite"}), Faults());
}

// Trace of the faults: the removed buddy leaves Name unlabelled; ClickFocus keeps Tab away from
// Account; Account's label now names a control in another window, so Account has no label either;
// the Path edit is an unknown field, carries a value part without being a check box and is named
// by no label, because the plain "Path" label has no buddy; Retry has no control.
TEST(FormLint, FindsWhatWouldFailAUser)
{
    SampleForm form;
    form.nameLabel->setBuddy(nullptr);
    form.account->setFocusPolicy(Qt::ClickFocus);
    auto *edit = new QLineEdit(&form);
    edit->setObjectName("_col_Path_val_1");
    new QLabel("Path", &form);
    QWidget other;
    auto *elsewhere = new QLineEdit(&other);
    form.accountLabel->setBuddy(elsewhere);
    EXPECT_EQ(qvtest::LintForm(form, {"Name", "Account", "Overwrite", "Retry"}),
              Faults({"_col_Name: no label names it", "_col_Account: no label names it",
                      "_col_Account: Tab never reaches it", "label \"&Account\" names a control of another window",
                      "_col_Path_val_1: field Path is not one of the form's",
                      "_col_Path_val_1: a value part on a control that is no check box or radio button",
                      "_col_Path_val_1: no label names it", "field Retry has no control"}));
}
