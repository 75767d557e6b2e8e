/*
 * Shows a job's log file in a modal, read-only window with no line wrap and a fixed-pitch font.
 * readTail reads at most MaxShown plus one bytes from the end of the file. LogTail then drops the
 * partial first line. showEvent sets the untranslated caption and scrolls to the end.
 */
#include "engine/gui/LogViewer.h"

#include "framework/text/Translation.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

namespace qv {

namespace {

// The file's last maxBytes bytes at most; empty when it cannot be read.
std::string readTail(const std::string &fileName, std::size_t maxBytes, bool &cut)
{
    // Because the file is opened at its end, tellg gives its size in bytes.
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    cut = false;
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    // One byte more than maxBytes is read so LogTail can check whether the byte just before the
    // tail is a line break. For example, a 1,500,000-byte file with maxBytes 1,000,000 starts
    // reading at 499,999.
    const std::streamoff start = size > static_cast<std::streamoff>(maxBytes) ? size - maxBytes - 1 : 0;
    cut = start > 0;
    in.seekg(start);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string LogTail(const std::string &text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Start after a line break, so no half line (or half character) shows.
    const std::size_t from = text.size() - maxBytes;
    // The search starts one byte before the tail. With 10 bytes and maxBytes 4, from is 6, so a
    // '\n' at index 5 keeps all 4 bytes. With no '\n' at or after index 5, the result is empty.
    const std::size_t lineStart = text.find('\n', from - 1);
    return lineStart == std::string::npos ? std::string() : text.substr(lineStart + 1);
}

TfrmLog::TfrmLog(QWidget *parent) : TXForm(parent), memLog_(new QTextEdit(this))
{
    setObjectName("frmLog");
    setWindowTitle("Log of job ");
    resize(756, 400);
    CaptionOnShow = false;
    SaveCaption.clear();
    CancelCaption = "Close";
    memLog_->setObjectName("memLog");
    memLog_->setReadOnly(true);
    memLog_->setAcceptRichText(false);
    memLog_->setLineWrapMode(QTextEdit::NoWrap);
    memLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The system's fixed-pitch font keeps a log's columns aligned.
    memLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memLog_);
}

void TfrmLog::Load(const std::string &fileName, const std::string &jobName)
{
    bool cut = false;
    std::string text = readTail(fileName, MaxShown, cut);
    if (cut)
        text = LogTail(text, MaxShown);
    memLog_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    caption_ = Translate("Log of job ") + jobName + " [" + fileName + "]";
    // Before the first show, the title is left to showEvent.
    if (!FirstShow)
        setWindowTitle(QString::fromStdString(caption_));
}

void TfrmLog::showEvent(QShowEvent *event)
{
    TXForm::showEvent(event);
    // Set after the window's translation: the job name and the path are shown as they are.
    setWindowTitle(QString::fromStdString(caption_));
    // The cursor moves to the end so the view opens on the newest lines.
    memLog_->moveCursor(QTextCursor::End);
    memLog_->ensureCursorVisible();
    memLog_->setFocus();
}

void TfrmLog::ShowLog(const std::string &fileName, const std::string &jobName, QWidget *owner)
{
    // The form lives on the stack and exec blocks until it is closed.
    TfrmLog form(owner);
    form.Load(fileName, jobName);
    form.exec();
}

} // namespace qv
