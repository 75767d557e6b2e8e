#include "framework/gui/InputQuery.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/XForm.h"
#include "framework/worker/UserPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace qv {

namespace {

constexpr int Gap = 8;
constexpr int ClientHeight = 80;
constexpr int EditTop = 24;

} // namespace

std::string XInputQuery(const std::string &caption, const std::string &prompt, const std::string &defaultText,
                        int maxLength, int width)
{
    TXForm form(QApplication::activeWindow());
    form.setWindowTitle(QString::fromStdString(caption));
    form.CaptionOnShow = false;
    // The given text is an answer in itself: it can be taken as it stands,
    // and leaving the box is no loss worth a question.
    form.DisableSaveUntilChanged = false;
    form.ChangedText.clear();
    form.SaveQuestionText.clear();
    form.resize(width, ClientHeight);
    auto *label = new QLabel(QString::fromStdString(prompt), &form);
    label->move(Gap, Gap);
    label->adjustSize();
    auto *edit = new QLineEdit(QString::fromStdString(defaultText), &form);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setGeometry(Gap, EditTop, width - 2 * Gap, edit->sizeHint().height());
    label->setBuddy(edit);
    TWinControlLong::Get(edit, true)->Required = true;
    form.setFixedWidth(width);
    if (form.exec() != ModalOk)
        return {};
    return edit->text().toStdString();
}

} // namespace qv
