#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;

namespace qv {

class TDownloadSourceForm;

// A control of class T named name (a bound control's _col_<Field>).
template <typename T> T *NamedControl(const char *name, QWidget *parent)
{
    auto *control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QCheckBox *NamedCheckBox(const char *caption, const char *name, QWidget *parent);

// Puts a labelled account combo box and its "..." button into row of grid.
void AddAccountRow(QGridLayout *grid, int row, const char *caption, const char *comboName, const char *buttonName,
                   QWidget *parent, QComboBox *&combo, QPushButton *&button);
// Puts the download folder's label, edit and browse button into row of grid.
void AddDownloadFolderRow(QGridLayout *grid, int row, TDownloadSourceForm &form);

} // namespace qv
