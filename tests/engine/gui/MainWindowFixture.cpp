/*
 * Shared fixture for main window tests. It registers a scripted source in place of the file source
 * kind, stores jobs directly through the job descriptor, and opens the main window over a given
 * task scheduler. Once the window is open, select, column and rowOf reach its job list, and
 * finishRun waits out a run's progress form. ScriptedSource reads its behaviour from the job's
 * source values: an Add value adds one file record, and a Fail value throws after that.
 */
#include "MainWindowFixture.h"

#include "engine/JobItemThread.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ProgressForm.h"
#include "framework/store/RegistryObjectDescriptor.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qvtest {

namespace {

// A source whose run does what its stored values say, instead of reading files.
class ScriptedSource : public qv::TSourceThread {
public:
    using TSourceThread::TSourceThread;

    void LoadFromValues(const qv::TStringList &values, const qv::TStringList &constants) override
    {
        // The folder is fixed at /scripted/, and the source's values are kept as the script that
        // Execute reads.
        Setup("/scripted/", {}, constants, false, 0);
        script_ = values;
    }

    void Execute() override
    {
        // Adds one record named by Add inside the folder.
        if (!script_.Values("Add").empty())
            AddFileRecord(Folder, script_.Values("Add"), "", 1, 0, 0);
        // Fail is checked after Add, so a script with both records the file and then fails with
        // that message.
        if (!script_.Values("Fail").empty())
            throw qv::Exception(script_.Values("Fail"));
    }

private:
    qv::TStringList script_;
};

} // namespace

MainWindowFixture::MainWindowFixture()
{
    // Every job whose source has the file type runs this scripted source.
    kinds.AddSource(qv::TSourceType::File, qv::WorkerMaker<ScriptedSource>());
}

std::string MainWindowFixture::storeJob(const std::string &name, const qv::TStringList &values,
                                        const qv::TStringList &source)
{
    qv::TJob jobs;
    qv::TStringList fields;
    jobs.SetField("Name", name, fields);
    // Each name=value pair in values becomes a field of the stored job.
    for (int i = 0; i < values.Count(); ++i)
        jobs.SetField(values.Names(i), values.ValueFromIndex(i), fields);
    // The single source becomes the job's source list.
    jobs.SetField("Sources", jobs.ListToString({source}), fields);
    const std::string key = qv::NewRegistryId(qv::TJob::CollectionKey, 16);
    jobs.SaveFields(fields, key);
    return key;
}

std::string MainWindowFixture::stored(const std::string &key, const std::string &field)
{
    qv::TJob jobs;
    qv::TStringList fields;
    // A key with no record gives "<no record>", which cannot equal any real field value.
    return jobs.LoadFields(fields, key) ? jobs.GetFieldValue(field, fields) : "<no record>";
}

qv::TfrmQuorVixMain &MainWindowFixture::open(std::shared_ptr<qv::TaskScheduler> scheduler)
{
    // Replaces any earlier window; events are processed so the list is filled before tests read
    // it.
    window = std::make_unique<qv::TfrmQuorVixMain>(kinds, std::move(scheduler));
    window->show();
    QCoreApplication::processEvents();
    return *window;
}

void MainWindowFixture::select(const std::vector<std::string> &keys)
{
    QTreeView *view = window->JobList();
    // Clears first, so only the given keys end up selected.
    view->selectionModel()->clearSelection();
    // Whole rows are selected by each key's current row, so the keys must already be in the list.
    for (const std::string &key : keys)
        view->selectionModel()->select(view->model()->index(rowOf(key), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
}

std::vector<std::string> MainWindowFixture::column(int column) const
{
    // Reads the text the list's model gives each row, in display order.
    const qv::TListViewModel *model = qv::TListViewLong::Get(window->JobList())->Model();
    std::vector<std::string> texts;
    for (int row = 0; row < model->RowCount(); ++row)
        texts.push_back(model->CellText(row, column));
    return texts;
}

int MainWindowFixture::rowOf(const std::string &key) const
{
    return qv::TListViewLong::Get(window->JobList())->IndexOfId(key);
}

void MainWindowFixture::finishRun(QWidget *progressWindow)
{
    auto *form = qobject_cast<qv::TXProgressForm *>(progressWindow);
    ASSERT_TRUE(form);
    // Polls every 10 ms for up to 10 s while the run's worker still exists; qWait keeps events
    // flowing so the run can end.
    for (int waited = 0; form->Worker() && waited < 10000; waited += 10)
        QTest::qWait(10);
    ASSERT_FALSE(form->Worker()) << "the run did not end";
    // Once no worker remains, the form is left through its abort button.
    form->AbortButton()->click();
}

} // namespace qvtest
