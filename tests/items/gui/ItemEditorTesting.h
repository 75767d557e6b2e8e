#pragma once

// An item editor driven as the job editor drives it.

#include "support/gui/GuiHarness.h"

#include "engine/gui/JobItemForm.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qvtest {

// The height of the empty band between the bottom of last (the lowest
// control of form) and the top of its button bar.
inline int bandAboveButtonBar(const QWidget &form, const QWidget &last)
{
    const QWidget *bar = form.findChild<QWidget *>("ButtonBar");
    EXPECT_NE(bar, nullptr);
    if (!bar)
        return 0;
    const int lastBottom = last.mapTo(&form, QPoint(0, last.height())).y();
    return bar->geometry().top() - lastBottom;
}

// The dialog of an item of type after EditItem's set-up, shown, for a test
// that works on it directly.
template <typename Form> std::unique_ptr<Form> shownEditor(int type, const qv::TStringList &values)
{
    auto form = std::make_unique<Form>();
    form->ItemType = type;
    form->InitForm();
    form->LoadFromValues(values);
    form->show();
    return form;
}

// Runs EditItem on values (index -1: a new item), letting edit work on the
// dialog before Save; the values as the dialog stored them.
template <typename Form>
qv::TStringList editedItem(qv::TStringList values, int index, int type, const std::function<void(Form &)> &edit)
{
    auto watch = OnModal(isA<Form>(), [&](QWidget *w) {
        auto *form = static_cast<Form *>(w);
        edit(*form);
        // Save is offered once anything changed.
        form->ClearSaved(nullptr);
        form->SaveButton->click();
    });
    EXPECT_TRUE(qv::TJobItemForm::EditItem<Form>(nullptr, values, index, type, false));
    return values;
}

} // namespace qvtest
