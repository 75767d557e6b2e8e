/*
 * Gives the action dialogs their test setup. The form starts from the remembered test folder.
 * Before each test it asks for a folder and the folder options, and it declares result columns
 * headed by the execution-result image.
 */
#include "engine/gui/ActionForm.h"

#include "engine/FileFilterFields.h"
#include "engine/gui/TestFolder.h"
#include "framework/gui/FolderDialog.h"
#include "framework/gui/MessageService.h"
#include "framework/worker/ProgressView.h"
#include "framework/text/Translation.h"

namespace qv {

const TImageList &ExecutionResultImages()
{
    // The order sets the indexes: 0 is the failed image and 1 the done image, which the integer
    // ExecutionResult column selects.
    static const TImageList images = {ProgressStateImages().at(StepFailed), ProgressStateImages().at(StepDone)};
    return images;
}

TActionForm::TActionForm(QWidget *parent) : TJobItemForm(parent), TestFolder(RememberedTestFolder())
{
    ResultImages = &ExecutionResultImages();
}

void TActionForm::InitForm()
{
    TJobItemForm::InitForm();
    // Every action's filter dialog offers attributes and dates and matches folder and file name
    // together.
    UseAttributes = true;
    UseDate = true;
    MatchFolderAndFile = true;
    SetProgressSteps({"Processing folders", "Processing files"});
}

bool TActionForm::PrepareTest()
{
    std::vector<std::string> boxes = {"Include subfolders"};
    if (OfferFolderStructure) {
        boxes.push_back("Keep folder structure");
        boxes.push_back("Keep root folder");
    }
    // The three flags are read back by index below, so all three are passed even when only the
    // first box is offered. A hidden option then keeps the value it had.
    std::vector<bool> checked = {IncludeSubfolders, KeepFolderStructure, KeepRootFolder};
    std::string folder;
    if (!BrowseForFolder(TestFolder, Translate(GetObjectName(true)) + Translate(" test folder"),
                         Translate("Please select a folder:"), this, folder, checked, boxes) ||
        folder.empty())
        return false;
    // A refused folder is reported, and the options and the remembered folder stay as they were.
    if (const std::string refusal = TestFolderRefusal(folder); !refusal.empty()) {
        ShowErrorMessage(refusal);
        return false;
    }
    IncludeSubfolders = checked[0];
    KeepFolderStructure = checked[1];
    KeepRootFolder = checked[2];
    TestFolder = folder;
    // Remembered beyond this form, so the next action form starts from this folder.
    SetRememberedTestFolder(folder);
    return true;
}

void TActionForm::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    columns.Add("ExecutionResult", TFieldType::Integer, " ", 22);
    if (hasMessages)
        columns.Add("ExecutionMessage", TFieldType::String, "Message", 200);
    AddResultColumns(columns.Fields, columns.Captions, true, true, true);
}

} // namespace qv
