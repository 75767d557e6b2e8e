/*
 * Small builders for item editor dialogs: a check box with an object name and caption, and grid
 * rows made of a label, a middle control and a browse button. The account row creates its combo
 * and button itself, while the download folder row places controls that a download source form
 * already owns.
 */
#include "items/gui/ItemControls.h"

#include "engine/gui/DownloadSourceForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

QCheckBox *NamedCheckBox(const char *caption, const char *name, QWidget *parent)
{
    auto *box = NamedControl<QCheckBox>(name, parent);
    // The caption is read as Latin-1.
    box->setText(QString::fromLatin1(caption));
    return box;
}

void AddAccountRow(QGridLayout *grid, int row, const char *caption, const char *comboName, const char *buttonName,
                   QWidget *parent, QComboBox *&combo, QPushButton *&button)
{
    auto *label = new QLabel(QString::fromLatin1(caption), parent);
    combo = NamedControl<QComboBox>(comboName, parent);
    // The buddy lets the label's mnemonic move focus to the combo.
    label->setBuddy(combo);
    button = NamedControl<QPushButton>(buttonName, parent);
    button->setText("...");
    grid->addWidget(label, row, 0);
    grid->addWidget(combo, row, 1);
    grid->addWidget(button, row, 2);
    // Only column 1 stretches, so the combo or edit takes the spare width while the label and
    // button keep their size.
    grid->setColumnStretch(1, 1);
}

void AddDownloadFolderRow(QGridLayout *grid, int row, TDownloadSourceForm &form)
{
    grid->addWidget(form.lblDowloadFolder, row, 0);
    grid->addWidget(form._col_DownloadFolder, row, 1);
    grid->addWidget(form.btnDownloadFolder, row, 2);
    grid->setColumnStretch(1, 1);
}

} // namespace qv
