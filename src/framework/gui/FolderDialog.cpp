/*
 * Shows a non-native, folder-only dialog and, when the dialog's layout is a grid, adds a band of
 * up to three check boxes under it. addCheckBoxes returns one slot per caption position, with null
 * where the caption is empty or missing. Box states are copied back only for slots that got a box,
 * and the chosen folder is the first selected path.
 */
#include "framework/gui/FolderDialog.h"

#include "framework/text/Translation.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QVBoxLayout>

#include <array>

namespace qv {

namespace {

constexpr int SlotCount = 3;

// The check boxes of the slots with a caption, in a band under the view.
std::array<QCheckBox *, SlotCount> addCheckBoxes(QFileDialog &dialog, const std::vector<bool> &checked,
                                                 const std::vector<std::string> &captions)
{
    std::array<QCheckBox *, SlotCount> boxes{};
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    // A layout other than a grid has no place for the band, so no boxes are added and every slot
    // stays null.
    if (!grid)
        return boxes;
    auto *band = new QWidget(&dialog);
    auto *column = new QVBoxLayout(band);
    column->setContentsMargins(0, 0, 0, 0);
    bool any = false;
    // Slots follow caption positions: captions {"A", "", "C"} give boxes in slots 0 and 2, while
    // slot 1 stays null.
    for (size_t k = 0; k < SlotCount && k < captions.size(); ++k) {
        if (captions[k].empty())
            continue;
        boxes[k] = new QCheckBox(QString::fromStdString(Translate(captions[k])), band);
        boxes[k]->setChecked(k < checked.size() && checked[k]);
        column->addWidget(boxes[k]);
        any = true;
    }
    // The band spans every column in a new bottom row. With no box it is deleted rather than left
    // empty in the dialog.
    if (any)
        grid->addWidget(band, grid->rowCount(), 0, 1, grid->columnCount());
    else
        delete band;
    return boxes;
}

} // namespace

bool BrowseForFolder(const std::string &initialFolder, const std::string &caption, const std::string &title,
                     QWidget *owner, std::string &folder, std::vector<bool> &checked,
                     const std::vector<std::string> &checkCaptions)
{
    // Folder is cleared first, so every false return leaves it empty.
    folder.clear();
    QFileDialog dialog(owner, QString::fromStdString(caption), QString::fromStdString(initialFolder));
    // DontUseNativeDialog gives the widget dialog whose grid layout addCheckBoxes extends.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!title.empty())
        dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(title));
    const std::array<QCheckBox *, SlotCount> boxes = addCheckBoxes(dialog, checked, checkCaptions);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Checked is updated only after acceptance. Entries past checked's size, and entries without a
    // box, keep their values.
    for (size_t k = 0; k < SlotCount && k < checked.size(); ++k)
        if (boxes[k])
            checked[k] = boxes[k]->isChecked();
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no path still returns false, even though checked has already taken
    // the boxes' states.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return false;
    folder = chosen.front().toStdString();
    return true;
}

} // namespace qv
