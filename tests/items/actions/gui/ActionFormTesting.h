#pragma once

// Action editors as a test drives them: shown over stored values, validated,
// and tested as a user would (the test folder picked, the progress window
// waited for, the result list read).

#include "support/gui/GuiHarness.h"

#include "engine/gui/JobItemForm.h"
#include "engine/gui/TestFolder.h"
#include "framework/gui/AdHocListForm.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ProgressForm.h"
#include "framework/store/ObjectDescriptor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>

#include <gtest/gtest.h>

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

// What the test run showed.
struct ActionTestRun {
    // The boxes of the test folder dialog.
    std::vector<std::string> folderBoxes;
    std::string progressCaption;
    std::string listCaption;
    std::vector<std::string> columns;
    std::vector<qv::TStringList> rows;
    bool viewFile = false;
};

// Tests form's item in folder, "Include subfolders" ticked.
inline ActionTestRun runActionTest(qv::TJobItemForm &form, const std::string &folder)
{
    ActionTestRun run;
    auto chooser = OnModal(isA<QFileDialog>(), [&run, folder](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            run.folderBoxes.push_back(box->text().toStdString());
            box->setChecked(true);
        }
        dialog->setDirectory(QString::fromStdString(folder));
        dialog->selectFile(QString::fromStdString(folder));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    auto progress = OnModal(isA<qv::TXProgressForm>(), [&run](QWidget *w) {
        auto *window = static_cast<qv::TXProgressForm *>(w);
        QElapsedTimer timer;
        timer.start();
        while (window->Worker() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(window->Worker(), nullptr) << "the test run did not end";
        run.progressCaption = window->windowTitle().toStdString();
        window->AbortButton()->click();
    });
    auto list = OnModal(isA<qv::TXAdHocListForm>(), [&run](QWidget *w) {
        auto *window = static_cast<qv::TXAdHocListForm *>(w);
        run.listCaption = window->windowTitle().toStdString();
        qv::TListViewModel *model = window->List()->Model();
        for (int c = 0; c < model->columnCount(); ++c)
            run.columns.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
        for (int r = 0; r < model->RowCount(); ++r)
            run.rows.push_back(window->Descriptor->LoadListItem(*window->List()->GetRow(r)));
        for (QPushButton *button : window->findChildren<QPushButton *>())
            run.viewFile = run.viewFile || button->text() == "View file";
        window->CancelButton->click();
    });
    form.TestItem();
    // Later tests start from the home folder again.
    qv::SetRememberedTestFolder(QDir::homePath().toStdString());
    return run;
}

} // namespace qvtest
