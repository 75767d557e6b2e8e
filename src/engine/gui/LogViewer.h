#pragma once

#include "framework/gui/XForm.h"

#include <cstddef>
#include <string>

class QTextEdit;

namespace qv {

// Shows one job's log file read-only, the newest lines in view. A file longer
// than MaxShown characters is shown from the first whole line of its last
// MaxShown bytes: the end of a log is what its reader looks for.
class TfrmLog : public TXForm {
    Q_OBJECT
public:
    static constexpr std::size_t MaxShown = 1000000;

    explicit TfrmLog(QWidget *parent = nullptr);

    // Shows the log file, titled with jobName and the file's path, until the
    // user closes it. A missing file shows an empty window.
    static void ShowLog(const std::string &fileName, const std::string &jobName, QWidget *owner = nullptr);

    // Loads the file (its tail when it is long); the caption names the job
    // and the file as they are.
    void Load(const std::string &fileName, const std::string &jobName);
    QTextEdit *LogText() const { return memLog_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTextEdit *memLog_;
    std::string caption_;
};

// The last maxBytes of text from the first line that starts inside them
// (all of text when it is no longer).
std::string LogTail(const std::string &text, std::size_t maxBytes);

} // namespace qv
