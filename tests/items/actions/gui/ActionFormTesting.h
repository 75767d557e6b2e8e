#pragma once

// Action editors as a test drives them: shown over stored values, validated,
// and tested as a user would (the test folder picked with every box ticked,
// the progress window waited for, the result list read).

#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"

#include "engine/gui/JobItemForm.h"
#include "engine/gui/TestFolder.h"

#include <QDir>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// A Form for an item of type over values, shown as EditItem shows it.
template <typename Form> std::unique_ptr<Form> shownForm(qv::TActionType type, const qv::TStringList &values)
{
    auto form = std::make_unique<Form>();
    form->ItemType = int(type);
    form->InitForm();
    form->LoadFromValues(values);
    form->show();
    return form;
}

// Edits values in the editor of type as the job editor opens it (index -1: a
// new item); act works the shown dialog and closes it.
template <typename Form>
bool editItem(qv::TStringList &values, qv::TActionType type, const std::function<void(Form &)> &act, int index = 0)
{
    auto watch = OnModal(isA<Form>(), [&act](QWidget *w) { act(*static_cast<Form *>(w)); });
    return qv::TJobItemForm::EditItem<Form>(nullptr, values, index, int(type), false);
}

// The message the form's validation raises; "" when it accepts its controls.
inline std::string validationMessage(qv::TJobItemForm &form)
{
    try {
        form.ValidateAll();
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// What a test run showed.
struct ActionTestRun : ResultList {
    // The boxes of the test folder dialog.
    std::vector<std::string> folderBoxes;
    std::string progressCaption;
};

// Tests form's item in folder, every box of the test folder dialog ticked.
inline ActionTestRun runActionTest(qv::TJobItemForm &form, const std::string &folder)
{
    ActionTestRun run;
    auto chooser = chooseFolder(folder, {true, true, true}, &run.folderBoxes);
    auto progress = closeProgressWhenDone(&run.progressCaption);
    auto list = readResultList(run);
    form.TestItem();
    // Later tests start from the home folder again.
    qv::SetRememberedTestFolder(QDir::homePath().toStdString());
    return run;
}

} // namespace qvtest
