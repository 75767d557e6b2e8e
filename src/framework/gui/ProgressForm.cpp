/*
 * Builds the progress dialog and carries out the TXProgressView reports of a worker. The
 * constructor lays out the step rows, the optional log list with its suspend option, and a button
 * bar, then widens the window so that the message column shows about 60 characters. A report from
 * the worker thread only queues a drain. drain runs DrainReports with draining_ set, so log rows
 * gather in the model and are flushed and scrolled once per batch. AbortClick, reject and
 * closeEvent all act through the linked worker, and the window stays open while worker_ is set.
 * Finished clears the link, then either closes the window as the options say or turns Abort into a
 * default OK button. Each log line goes to the optional log file with its level prefix and, unless
 * logging is suspended, to the list.
 */
#include "framework/gui/ProgressForm.h"

#include "framework/files/LogFile.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/ProgressLogModel.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "framework/values/TypedValueDateTime.h"
#include "framework/worker/ProgressThread.h"
#include "platform/FileError.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

namespace qv {

namespace {

constexpr int Gap = 8;
constexpr int ImageSize = 16;
constexpr int ClientWidth = 305;
constexpr int LogListExtraWidth = 80;
constexpr int LogListHeight = 160;
constexpr int ImageColumnWidth = 20;
constexpr int TimeColumnWidth = 120;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
// The design widths fit a small font; the message column shows at least this
// many average characters, so a path is readable without resizing.
constexpr int MessageColumnChars = 60;

// The list width that shows chars average characters of a message beside the
// image and time columns.
int logListWidthFor(const QTreeView *list, int chars)
{
    // Sections 0 and 1 are the image and time columns; buildLogList has already sized them before
    // the constructor calls this. Example: with averageCharWidth 7, the message part is 60 × 7 =
    // 420 px on top of both columns, the scroll bar and two frames.
    const QHeaderView *header = list->header();
    return header->sectionSize(0) + header->sectionSize(1) + chars * list->fontMetrics().averageCharWidth() +
           list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * list->frameWidth();
}

QString translated(const std::string &text)
{
    return QString::fromStdString(Translate(text));
}

} // namespace

// Only a title bar is asked for from the window system.
TXProgressForm::TXProgressForm(const TProgressOptions &options, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), options_(options)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Gap, Gap, Gap, Gap);
    layout->setSpacing(Gap);
    auto *stepArea = new QWidget(this);
    buildStepRows(stepArea);
    layout->addWidget(stepArea);
    if (options_.ShowLogList) {
        buildLogList();
        layout->addWidget(logList_, 1);
        if (!options_.SuspendLoggingCaption.empty()) {
            suspendOption_ = new QCheckBox(translated(options_.SuspendLoggingCaption), this);
            suspendOption_->setChecked(options_.SuspendLoggingChecked);
            layout->addWidget(suspendOption_);
        }
    } else {
        // Without a log list, the stretch keeps the button bar at the bottom.
        layout->addStretch(1);
    }
    buildButtonBar();
    // The button sits on the bar widget, so adding its parent adds the whole bar.
    layout->addWidget(abortButton_->parentWidget());
    // The design width (305, or 385 with a list) is widened to fit the message column, plus the
    // outer margins.
    int width = ClientWidth + (options_.ShowLogList ? LogListExtraWidth : 0);
    if (logList_)
        width = std::max(width, logListWidthFor(logList_, MessageColumnChars) + 2 * Gap);
    // The height comes from the layout's size hint for the rows just built.
    resize(width, sizeHint().height());
}

TXProgressForm::~TXProgressForm() = default;

void TXProgressForm::buildStepRows(QWidget *area)
{
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, Gap);
    grid->setHorizontalSpacing(Gap);
    grid->setVerticalSpacing(Gap);
    // The text column takes all spare width; caption and image keep their natural size.
    grid->setColumnStretch(1, 1);
    for (const std::string &step : options_.Steps) {
        TStepRow row{new QLabel(translated(step), area), new QLabel(area), new QLabel(area)};
        row.Caption->setFixedHeight(ImageSize);
        row.Text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.Text->setWordWrap(true);
        row.Text->setTextFormat(Qt::PlainText);
        row.Text->setMinimumHeight(ImageSize);
        row.Image->setFixedSize(ImageSize, ImageSize);
        // The index the row gets, read before push_back.
        const int r = static_cast<int>(steps_.size());
        grid->addWidget(row.Caption, r, 0);
        grid->addWidget(row.Text, r, 1);
        grid->addWidget(row.Image, r, 2);
        steps_.push_back(row);
    }
}

void TXProgressForm::buildLogList()
{
    logList_ = new QTreeView(this);
    logModel_ = new TProgressLogModel(logList_);
    // The image column has no caption.
    logModel_->SetColumnCaptions({QString(), translated("Time"), translated("Message")});
    logModel_->SetImages(options_.StepImages);
    logList_->setModel(logModel_);
    logList_->setRootIsDecorated(false);
    logList_->setItemsExpandable(false);
    logList_->setUniformRowHeights(true);
    logList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    logList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    logList_->setSelectionMode(QAbstractItemView::SingleSelection);
    logList_->setSortingEnabled(false);
    logList_->setIconSize(QSize(ImageSize, ImageSize));
    logList_->setMinimumHeight(LogListHeight);
    QHeaderView *header = logList_->header();
    header->setSectionsClickable(false);
    // The message column takes whatever width the first two leave.
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(ImageSize);
    header->resizeSection(0, ImageColumnWidth);
    // Wide enough for the date and time in this locale's format and font.
    const QString sampleTime = QString::fromStdString(XDateTimeToStr(Now()));
    // The time column is at least 120 px, wider if the current date and time in this font needs
    // more.
    header->resizeSection(1, std::max(TimeColumnWidth, logList_->fontMetrics().horizontalAdvance(sampleTime) + 2 * Gap));
}

void TXProgressForm::buildButtonBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(Gap, Gap, Gap, Gap);
    if (!options_.AutoCloseCaption.empty()) {
        closeOption_ = new QCheckBox(translated(options_.AutoCloseCaption), bar);
        closeOption_->setChecked(options_.CloseOnSuccess);
        // Writes straight into options_, which Finished reads when the run ends.
        connect(closeOption_, &QCheckBox::toggled, this, [this](bool on) { options_.CloseOnSuccess = on; });
        row->addWidget(closeOption_);
    }
    row->addStretch(1);
    abortButton_ = new QPushButton(translated("Abort"), bar);
    abortButton_->setMinimumSize(ButtonWidth, ButtonHeight);
    // So that Enter cannot abort a run; Finished makes the button the default once the run is
    // over.
    abortButton_->setAutoDefault(false);
    connect(abortButton_, &QPushButton::clicked, this, [this] { AbortClick(); });
    row->addWidget(abortButton_);
}

void TXProgressForm::AbortClick()
{
    TXProgressThread *worker = worker_;
    if (!worker) {
        // Calls the base reject directly; the override would call AbortClick again without end.
        QDialog::reject();
        return;
    }
    // A worker that is already stopping is left alone, so repeated clicks and close requests do
    // not ask again.
    if (worker->Terminated())
        return;
    if (options_.AbortWithoutConfirmation) {
        worker->Terminate();
        return;
    }
    // The worker is paused while the question is open, and resumed after either answer.
    worker->Suspend();
    if (ConfirmMessage(Translate("Are you sure you want to abort the operation?")) == ModalYes)
        worker->Terminate();
    worker->Resume();
}

void TXProgressForm::reject()
{
    // Esc: while a run goes on it is the Abort button.
    AbortClick();
}

void TXProgressForm::closeEvent(QCloseEvent *event)
{
    if (!worker_) {
        QDialog::closeEvent(event);
        return;
    }
    // The worker reports to this window until it has finished: abort it and
    // close once it is done.
    event->ignore();
    // Finished sees this and accepts, whatever the options say.
    closeRequested_ = true;
    AbortClick();
}

// The queued call runs drain later, on this object's thread, through its event loop.
void TXProgressForm::ReportsWaiting()
{
    // On the worker's thread: only queue the drain.
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void TXProgressForm::drain()
{
    // While this is set, showRow leaves rows in the model, and the single flush below adds and
    // scrolls them together.
    draining_ = true;
    DrainReports();
    draining_ = false;
    flushLog();
}

void TXProgressForm::flushLog()
{
    if (logModel_ && logModel_->Flush())
        logList_->scrollToBottom();
}

std::string TXProgressForm::GetLevelPrefix(int level) const
{
    const TStringList *prefixes = options_.LevelPrefixes;
    // With no list, or a level outside it, the prefix is empty and withPrefix adds nothing.
    if (!prefixes || level < 0 || level >= prefixes->Count())
        return {};
    return (*prefixes)[level];
}

bool TXProgressForm::loggingSuspended() const
{
    return suspendOption_ && suspendOption_->isChecked();
}

void TXProgressForm::AddLog(TLogLevel level, const std::string &text)
{
    if (!LogModeAllows(options_.LogMode, level))
        return;
    // The file and the list get the same timestamp.
    const std::string dateTime = XDateTimeToStr(Now());
    std::string shown = text;
    // The prefix is added only when a log file is set; the list then shows the prefixed text as
    // well.
    if (!options_.LogFile.empty()) {
        shown = withPrefix(level, text);
        appendToLogFile(dateTime + " " + shown);
    }
    // The file keeps receiving lines while logging to the list is suspended.
    if (!loggingSuspended())
        showRow(level, dateTime, std::move(shown));
}

void TXProgressForm::AddBlankLine()
{
    // Blank lines go only to the file, and only with LogMode 1 or more.
    if (!options_.LogFile.empty() && options_.LogMode >= 1)
        appendToLogFile("");
}

std::string TXProgressForm::withPrefix(TLogLevel level, const std::string &text) const
{
    const std::string prefix = GetLevelPrefix(level);
    return prefix.empty() ? text : prefix + " " + text;
}

void TXProgressForm::appendToLogFile(const std::string &line)
{
    // Either success or a failure already reported returns, so at most one failure row appears per
    // window.
    if (AppendLineToFile(options_.LogFile, line) || logFileFailed_)
        return;
    // Read at once, before later calls can change errno.
    const int reason = errno;
    // Once a run: a full disk loses every line after the first as well. Shown
    // even while logging is suspended, as the user would not learn it otherwise.
    logFileFailed_ = true;
    const std::string text = Translate("The log file could not be written") + " (" + options_.LogFile +
                             "): " + SystemErrorText(reason);
    // Goes to showRow directly, past the LogMode filter and the suspend check; control characters
    // in the path and system text are escaped.
    showRow(LogError, XDateTimeToStr(Now()), withPrefix(LogError, EscapeControlCharacters(text)));
}

void TXProgressForm::showRow(TLogLevel level, const std::string &dateTime, std::string text)
{
    // Without a log list there is nothing to show.
    if (!logModel_)
        return;
    logModel_->Add({level, dateTime, std::move(text)});
    // Outside a drain, each row is shown at once.
    if (!draining_)
        flushLog();
}

void TXProgressForm::ClearLog()
{
    // Only the file is truncated; rows already in the list stay.
    if (!options_.LogFile.empty())
        TruncateTextFile(options_.LogFile);
}

TStepState TXProgressForm::GetStepState(int step) const
{
    if (step < 0 || step >= StepCount())
        return StepNotSet;
    return static_cast<TStepState>(steps_[step].State);
}

std::string TXProgressForm::GetStepText(int step) const
{
    if (step < 0 || step >= StepCount())
        return {};
    return steps_[step].Text->text().toStdString();
}

bool TXProgressForm::AllStepsOk() const
{
    for (const TStepRow &row : steps_)
        if (row.State != StepDone)
            return false;
    return true;
}

void TXProgressForm::SetStepState(int step, TStepState state)
{
    const TImageList *images = options_.StepImages;
    // Without images, or with a state at or beyond their count (e.g. state 3 with three images),
    // nothing changes, and the state is not recorded either.
    if (step < 0 || step >= StepCount() || !images || state >= static_cast<int>(images->size()))
        return;
    TStepRow &row = steps_[step];
    // An unchanged state repaints nothing.
    if (row.State == state)
        return;
    row.Image->clear();
    // StepNotSet shows no image; the cleared label stays empty.
    if (state > StepNotSet)
        row.Image->setPixmap((*images)[state].pixmap(ImageSize, ImageSize));
    row.State = state;
}

void TXProgressForm::SetStepText(int step, const std::string &text)
{
    if (step < 0 || step >= StepCount())
        return;
    const QString value = QString::fromStdString(text);
    TStepRow &row = steps_[step];
    QLabel *label = row.Text;
    // The same text again changes nothing, so the layout is not disturbed.
    if (label->text() == value)
        return;
    label->setText(value);
    // A server's error may not fit the row.
    label->setToolTip(value);
    // Only a text longer than any before can need a taller row: a scan's file
    // count changes with every file and must not lay the window out each time.
    if (value.size() > row.LongestText) {
        row.LongestText = value.size();
        growToShowStep(label);
    }
}

void TXProgressForm::growToShowStep(QLabel *text)
{
    // A wrapped text needs a taller row than the window was built with. The
    // rows' area learns of it only from a posted event: tell it now.
    text->parentWidget()->updateGeometry();
    QLayout *own = layout();
    // Applies the geometry change now, so that the height below reflects the wrapped text.
    own->activate();
    // The wrapped label makes the height depend on the width; the current width is used.
    const int needed = own->hasHeightForWidth() ? own->totalHeightForWidth(width()) : own->totalSizeHint().height();
    // The window only grows, never shrinks back.
    if (height() < needed)
        resize(width(), needed);
}

void TXProgressForm::Finished()
{
    // Rows still waiting in the model are shown before the decision to close.
    flushLog();
    TXProgressThread *worker = worker_;
    // A second call after the link is cleared does nothing.
    if (!worker)
        return;
    success_ = !worker->Terminated();
    worker_ = nullptr;
    const bool allDone = AllStepsOk();
    // Example: a run that was not aborted but left a step undone follows CloseAfterFailure; an
    // aborted run follows CloseAfterAbort; a pending close request closes in every case.
    const bool close = closeRequested_ || (success_ ? (allDone ? options_.CloseOnSuccess : options_.CloseAfterFailure)
                                                    : options_.CloseAfterAbort);
    if (close) {
        accept();
        return;
    }
    // Both options concern only a running run, so they are hidden after it.
    if (suspendOption_)
        suspendOption_->hide();
    if (closeOption_)
        closeOption_->hide();
    abortButton_->setText(translated("OK"));
    // Only now: Enter during the run must not abort it.
    abortButton_->setDefault(true);
}

} // namespace qv
