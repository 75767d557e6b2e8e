/*
 * Builds and runs the modal message boxes behind TUserPrompts, and routes the free prompt
 * functions to whichever service is installed. ShowMessageDialog turns the button flags into
 * translated push buttons in kButtons order and picks one of them as the escape button. It then
 * shows a TMessageBox centred on the primary screen and maps the clicked button back to its modal
 * result. The box displays the text with zero-width spaces inside long unbroken runs, while Ctrl+C
 * copies the text exactly as passed in. Prompts and SetPrompts share the file-level installed
 * pointer.
 */
#include "framework/gui/MessageService.h"

#include "framework/text/Translation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>

namespace qv {

namespace {

// Pairs each button flag with its untranslated caption, the role Qt lays the button out by, and
// the value ShowMessageDialog returns when that button is clicked.
struct ButtonInfo {
    TMessageButton button;
    const char *caption;
    QMessageBox::ButtonRole role;
    int modalResult;
};

// In the order the buttons appear.
const ButtonInfo kButtons[] = {
    {ButtonYes, "&Yes", QMessageBox::YesRole, ModalYes},
    {ButtonNo, "&No", QMessageBox::NoRole, ModalNo},
    {ButtonOk, "OK", QMessageBox::AcceptRole, ModalOk},
    {ButtonCancel, "Cancel", QMessageBox::RejectRole, ModalCancel},
    {ButtonAbort, "&Abort", QMessageBox::RejectRole, ModalAbort},
    {ButtonRetry, "&Retry", QMessageBox::AcceptRole, ModalRetry},
    {ButtonIgnore, "&Ignore", QMessageBox::AcceptRole, ModalIgnore},
};

const char *titleOf(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Warning:
        return "Warning";
    case TMessageKind::Error:
        return "Error";
    case TMessageKind::Information:
        return "Information";
    case TMessageKind::Confirmation:
        return "Confirm";
    }
    // A kind outside the four cases gets an empty title.
    return "";
}

QMessageBox::Icon iconOf(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Warning:
        return QMessageBox::Warning;
    case TMessageKind::Error:
        return QMessageBox::Critical;
    case TMessageKind::Information:
        return QMessageBox::Information;
    case TMessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Escape answers Cancel, else No, else OK, else Abort: the button that backs out.
TMessageButton escapeButtonOf(TMessageButtons buttons)
{
    // Example: Yes|No gives No, and OK alone gives OK.
    for (TMessageButton b : {ButtonCancel, ButtonNo, ButtonOk, ButtonAbort})
        if (buttons & b)
            return b;
    // Reached when none of the four is present, e.g. Retry|Ignore; no added button then matches,
    // so ShowMessageDialog sets no escape button.
    return ButtonCancel;
}

// A box wraps its text only where a line may break: a run with no such
// place (an opener's flood of one character, a long path) would run off the
// box's edge. Such a run may break anywhere: a zero-width space goes between
// its characters.
QString wrappable(const QString &text)
{
    // A run of up to 80 non-space characters is copied unchanged; a run of 81 or more gets a break
    // place at every grapheme boundary.
    constexpr qsizetype LongestRun = 80;
    QString out;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString run = text.mid(start, end - start);
        if (run.size() <= LongestRun) {
            out += run;
        } else {
            // Splitting at grapheme boundaries rather than at each QChar keeps surrogate pairs and
            // combining marks together.
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            // toNextBoundary returns -1 past the end, which stops the loop; from is 0 only for the
            // first grapheme, so "abc" becomes a, ZWSP, b, ZWSP, c with no leading separator.
            for (qsizetype to = graphemes.toNextBoundary(); to > 0; from = to, to = graphemes.toNextBoundary()) {
                if (from > 0)
                    out += QChar(0x200B);
                out += run.mid(from, to - from);
            }
        }
        // Whitespace is copied as it is; leading spaces of the text give an empty first run and
        // are copied here.
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        start = end;
    }
    return out;
}

// Shows the message wrappable, yet copies it (Ctrl+C) as the caller wrote it:
// a path pasted from the box must still name the file.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(Icon icon, const QString &title, const QString &message)
        : QMessageBox(icon, title, wrappable(message)), message_(message)
    {
        // Plain text, so a message that looks like markup is shown literally.
        setTextFormat(Qt::PlainText);
        // A selection in the label would copy the places to break.
        if (text() != message_)
            setTextInteractionFlags(textInteractionFlags() &
                                    ~(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Copy is matched through the platform's key sequence, not a fixed Ctrl+C.
        if (event->matches(QKeySequence::Copy))
            QGuiApplication::clipboard()->setText(message_);
        else
            QMessageBox::keyPressEvent(event);
    }

private:
    QString message_;
};

void centreOnScreen(QWidget &box)
{
    // Sizes the box first, so that rect() below already has its final size when it is centred.
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
}

// Not owned; while it is null, Prompts falls back to its own TMessageService.
TUserPrompts *installed = nullptr;

} // namespace

int TMessageService::ShowMessageDialog(const std::string &text, TMessageKind kind, TMessageButtons buttons)
{
    // With no known button, OK alone is used; this keeps results non-empty for the front() call
    // below.
    if ((buttons & (ButtonYes | ButtonNo | ButtonOk | ButtonCancel | ButtonAbort | ButtonRetry | ButtonIgnore)) == 0)
        buttons = ButtonOk;
    TMessageBox box(iconOf(kind), QString::fromStdString(Translate(titleOf(kind))), QString::fromStdString(text));
    const TMessageButton escape = escapeButtonOf(buttons);
    std::vector<std::pair<QPushButton *, int>> results;
    for (const ButtonInfo &info : kButtons) {
        if (!(buttons & info.button))
            continue;
        QPushButton *button = box.addButton(QString::fromStdString(Translate(info.caption)), info.role);
        results.emplace_back(button, info.modalResult);
        if (info.button == escape)
            box.setEscapeButton(button);
    }
    // The first button in kButtons order becomes the default, e.g. Yes for Yes|No.
    box.setDefaultButton(results.front().first);
    centreOnScreen(box);
    box.exec();
    for (const auto &[button, result] : results)
        if (box.clickedButton() == button)
            return result;
    // No added button was clicked.
    return ModalCancel;
}

TUserPrompts &Prompts()
{
    // Constructed on the first call and used only while nothing is installed.
    static TMessageService service;
    return installed ? *installed : service;
}

TUserPrompts *SetPrompts(TUserPrompts *prompts)
{
    TUserPrompts *previous = installed;
    // The caller keeps ownership of prompts and must call SetPrompts again before the object is
    // destroyed.
    installed = prompts;
    return previous;
}

int ShowMessageDialog(const std::string &text, TMessageKind kind, TMessageButtons buttons)
{
    return Prompts().ShowMessageDialog(text, kind, buttons);
}

void ShowErrorMessage(const std::string &text)
{
    Prompts().ShowErrorMessage(text);
}

int ConfirmMessage(const std::string &text, TMessageButtons buttons)
{
    return Prompts().ConfirmMessage(text, buttons);
}

} // namespace qv
