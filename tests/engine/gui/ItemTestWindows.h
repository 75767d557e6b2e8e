#pragma once

// The windows an item editor's Test opens, handled as a user would: the
// test folder dialog, the progress window and the result list.

#include "support/gui/GuiHarness.h"

#include "framework/gui/AdHocListForm.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ProgressForm.h"
#include "framework/gui/ProgressLogModel.h"
#include "framework/store/ObjectDescriptor.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// Waits for the run to end, notes the window's caption, then closes it.
inline std::unique_ptr<ModalWatch> closeProgressWhenDone(std::string *caption = nullptr)
{
    return OnModal(isA<qv::TXProgressForm>(), [caption](QWidget *w) {
        auto *form = static_cast<qv::TXProgressForm *>(w);
        QElapsedTimer timer;
        timer.start();
        while (form->Worker() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(form->Worker(), nullptr) << "the test run did not end";
        if (caption)
            *caption = form->windowTitle().toStdString();
        form->AbortButton()->click();
    });
}

// What the result list showed.
struct ResultList {
    std::string caption;
    std::vector<std::string> columns;
    std::vector<qv::TStringList> rows;
    // The image each row shows first; a null image for none.
    std::vector<QImage> images;
    bool viewFile = false;
};

// Reads the result list, lets more act on it (with the list still open),
// then closes it.
inline std::unique_ptr<ModalWatch> readResultList(ResultList &out,
                                                  std::function<void(qv::TXAdHocListForm &)> more = {})
{
    return OnModal(isA<qv::TXAdHocListForm>(), [&out, more](QWidget *w) {
        auto *form = static_cast<qv::TXAdHocListForm *>(w);
        out.caption = form->windowTitle().toStdString();
        qv::TListViewModel *model = form->List()->Model();
        for (int c = 0; c < model->columnCount(); ++c)
            out.columns.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
        for (int r = 0; r < model->RowCount(); ++r) {
            out.rows.push_back(form->Descriptor->LoadListItem(*form->List()->GetRow(r)));
            out.images.push_back(
                model->index(r, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage());
        }
        out.viewFile = buttonCaptioned(form, "View file", true) != nullptr;
        if (more)
            more(*form);
        form->CancelButton->click();
    });
}

// Chooses folder in the test folder dialog, setting its boxes as given
// (in the order shown); notes the boxes' captions.
inline std::unique_ptr<ModalWatch> chooseFolder(const std::string &folder, std::vector<bool> boxes = {},
                                                std::vector<std::string> *captions = nullptr,
                                                std::string *title = nullptr)
{
    return OnModal(isA<QFileDialog>(), [=](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        if (title)
            *title = dialog->windowTitle().toStdString();
        const QList<QCheckBox *> shown = dialog->findChildren<QCheckBox *>();
        for (int k = 0; k < shown.size(); ++k) {
            if (captions)
                captions->push_back(shown[k]->text().toStdString());
            if (size_t(k) < boxes.size())
                shown[k]->setChecked(boxes[k]);
        }
        // Chosen as a user does it: open the folder and accept it with
        // nothing selected in it. Selecting the folder's own path as well
        // depends on how far the dialog's model has read the folder, and on a
        // quiet machine gave its parent.
        dialog->setDirectory(QString::fromStdString(folder));
        for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
            view->clearSelection();
        if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
            name->clear();
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace qvtest
