#pragma once

#include "engine/ItemKinds.h"
#include "engine/Job.h"
#include "engine/gui/MainWindow.h"
#include "platform/TaskScheduler.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// A scheduler that is there and holds no task.
class AvailableScheduler : public qv::UnavailableTaskScheduler {
public:
    bool IsAvailable() override { return true; }
};

// The main window over a registry that holds only the jobs a test stores,
// with item kinds whose workers do what their values script: "Add" a file,
// "Fail" with a message.
class MainWindowFixture {
public:
    MainWindowFixture();

    // Stores a job named name with the values (Name=Value lines) and one
    // scripted source; returns its key.
    std::string storeJob(const std::string &name, const qv::TStringList &values = {},
                         const qv::TStringList &source = {"Type=0"});
    static std::string stored(const std::string &key, const std::string &field);
    // Creates and shows the window.
    qv::TfrmQuorVixMain &open(std::shared_ptr<qv::TaskScheduler> scheduler = nullptr);
    void select(const std::vector<std::string> &keys);
    // The texts of a column of the list, in list order.
    std::vector<std::string> column(int column) const;
    // The row showing key, -1 when none does.
    int rowOf(const std::string &key) const;
    // Waits for the run under a progress window to end, then closes the window.
    static void finishRun(QWidget *progressWindow);

    qv::TItemKinds kinds;
    std::unique_ptr<qv::TfrmQuorVixMain> window;
};

} // namespace qvtest
