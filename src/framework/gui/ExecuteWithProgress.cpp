#include "framework/gui/ExecuteWithProgress.h"

#include "framework/worker/ProgressThread.h"
#include "framework/worker/WorkerRunner.h"

#include <QApplication>
#include <QTimer>

#include <exception>

namespace qv {

bool XExecuteWithProgress(const std::string &caption, TXProgressThread &worker, const TProgressOptions &options,
                          QWidget *owner)
{
    TXProgressForm form(options, owner ? owner : QApplication::activeWindow());
    form.setWindowTitle(QString::fromStdString(caption));
    TXProgressView *const previousForm = worker.Reporting.Form;
    worker.Reporting.Form = &form;
    form.Link(&worker);
    {
        TWorkerRunner runner(worker);
        // Started from inside the modal loop: a run that ends at once still
        // finds a window that can close.
        QTimer::singleShot(0, &form, [&] {
            try {
                runner.Start();
            } catch (const std::exception &e) {
                // No thread for the work: the run ends unfinished, and the
                // window says why and can be closed.
                worker.Terminate();
                form.AddLog(LogError, e.what());
                form.Finished();
            }
        });
        form.exec();
        // The window closes only after the run has finished, so this wait is
        // short; it serves the worker's calls meanwhile.
        runner.WaitFor();
    }
    worker.Reporting.Form = previousForm;
    return form.Success() && form.AllStepsOk();
}

} // namespace qv
