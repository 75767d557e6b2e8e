#pragma once

#include "engine/gui/JobItemForm.h"

namespace qv {

// The execution-result images of an action's result list: 0 failed, 1 done.
const TImageList &ExecutionResultImages();

// The base of the action dialogs: a test runs over the files of a test
// folder the user picks, and its result list shows each file's result.
class TActionForm : public TJobItemForm {
    Q_OBJECT
public:
    explicit TActionForm(QWidget *parent = nullptr);

    // The folder of the next test; see RememberedTestFolder.
    std::string TestFolder;
    bool IncludeSubfolders = true;
    bool KeepFolderStructure = true;
    bool KeepRootFolder = true;
    // Off: the test folder dialog offers only "Include subfolders".
    bool OfferFolderStructure = true;

    void InitForm() override;
    // Asks for the test folder and the folder options.
    bool PrepareTest() override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
};

} // namespace qv
