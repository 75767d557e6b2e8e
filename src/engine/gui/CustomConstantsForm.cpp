#include "engine/gui/CustomConstantsForm.h"

#include "engine/gui/HelpPages.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/text/Translation.h"
#include "framework/worker/UserPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

TfrmCustomConstants::TfrmCustomConstants(QWidget *parent) : TXForm(parent)
{
    setWindowTitle("Custom constants");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    vleCustomConstants = new TValueListEditor(this);
    vleCustomConstants->setObjectName("vleCustomConstants");
    vleCustomConstants->setHorizontalHeaderLabels(
        {QString::fromStdString(Translate("Constant")), QString::fromStdString(Translate("Value"))});
    vleCustomConstants->setColumnWidth(0, 150);
    vleCustomConstants->setColumnWidth(1, 220);
    vleCustomConstants->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Both columns fit beside the scroll bar: no sideways scrolling for two columns.
    const int listWidth = vleCustomConstants->columnWidth(0) + vleCustomConstants->columnWidth(1) +
                          vleCustomConstants->verticalScrollBar()->sizeHint().width() +
                          2 * vleCustomConstants->frameWidth();
    resize(std::max(392, listWidth + layout->contentsMargins().left() + layout->contentsMargins().right()), 321);
    // Not shown: it names the list in messages ("Constant must be filled."
    // for a row with a value but no name); the column titles say the rest.
    auto *name = new QLabel("Constant", this);
    name->setBuddy(vleCustomConstants);
    name->hide();
    layout->addWidget(vleCustomConstants);
    cbxStoreAsDefault = new QCheckBox("Store these values as default values for this job", this);
    cbxStoreAsDefault->setObjectName("cbxStoreAsDefault");
    layout->addWidget(cbxStoreAsDefault);
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(HelpContext); });
}

bool TfrmCustomConstants::EditConstantValues(TStringList &values, bool &store, bool showStore,
                                             const std::string &okCaption)
{
    TfrmCustomConstants form(QApplication::activeWindow());
    form.CaptionOnShow = false;
    form.DisableSaveUntilChanged = false;
    form.SaveCaption = okCaption;
    // A save question would turn "Cancel, then Yes" into a run.
    form.ChangedText.clear();
    form.SaveQuestionText.clear();
    // Without the box the list takes its room.
    form.cbxStoreAsDefault->setVisible(showStore);
    values.Sort();
    form.vleCustomConstants->SetStrings(values);
    // The dialog is for reviewing values: what the user types goes to the
    // first value, not over the constant's name (which stays editable).
    if (form.vleCustomConstants->rowCount() > 0)
        form.vleCustomConstants->setCurrentCell(0, 1);
    form.vleCustomConstants->setFocus();
    form.cbxStoreAsDefault->setChecked(store);
    if (form.exec() != ModalOk)
        return false;
    values = form.vleCustomConstants->Strings();
    store = form.cbxStoreAsDefault->isChecked();
    return true;
}

} // namespace qv
