/*
 * Builds the About box in code: a fixed-size dark logo panel of centred white labels, above a row
 * that holds only the OK button. The two address labels have the dialog installed as their event
 * filter, so a left-button release on either reaches LinkClick. LinkClick opens the label's text
 * as a web address and shows an error message naming the address and the reason when that fails.
 * ShowAbout builds the box on the stack and runs it modally.
 */
#include "engine/gui/AboutBox.h"

#include "framework/gui/DesktopServices.h"
#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"
#include "framework/values/Version.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

namespace {

// Adds a centred white label to layout. A link label is underlined and shows a pointing hand, but
// the caller's event filter has to open the address.
QLabel *addLabel(QWidget *parent, QVBoxLayout *layout, const char *name, const std::string &text, bool link)
{
    auto *label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setUnderline(link);
    label->setFont(font);
    label->setStyleSheet("color: white;");
    if (link)
        label->setCursor(Qt::PointingHandCursor);
    layout->addWidget(label);
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmAbout");
    setWindowTitle(QString::fromStdString(Translate("About")));
    setFixedSize(417, 273);
    auto *layout = new QVBoxLayout(this);

    auto *picture = new QWidget(this);
    picture->setObjectName("imgLogo");
    picture->setFixedSize(400, 200);
    picture->setAutoFillBackground(true);
    picture->setStyleSheet("#imgLogo { background-color: #1f3b5c; }");
    auto *lines = new QVBoxLayout(picture);
    auto *icon = new QLabel(picture);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    lines->addWidget(icon);
    addLabel(picture, lines, "lblView1", "Quorvix " + GetProgramVersionText(), false);
    addLabel(picture, lines, "lblView2", Translate("Automates recurring file work"), false);
    addLabel(picture, lines, "lblView3", "Tarnovell", false);
    // The dialog filters the events of both address labels; a click on either reaches LinkClick
    // through eventFilter.
    addLabel(picture, lines, "lblView4", "www.quorvix.com", true)->installEventFilter(this);
    addLabel(picture, lines, "lblView5", "www.tarnovell.com", true)->installEventFilter(this);
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    auto *buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    auto *row = new QHBoxLayout(buttons);
    auto *ok = new QPushButton(QString::fromStdString(Translate("OK")), buttons);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    layout->addWidget(buttons);
}

void TfrmAbout::LinkClick(QLabel *label)
{
    if (!label)
        return;
    const std::string address = "http://" + label->text().toStdString();
    DesktopServices().OpenAddress(address, [address](const std::string &reason) {
        ShowErrorMessage(TranslateFmt("The address %address% could not be opened: %reason%.",
                                      {DataParam("address", address), DataParam("reason", reason)}));
    });
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release counts as a click, and it is consumed. qobject_cast yields
    // nullptr for a watched object that is no label, and LinkClick returns early on nullptr.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        LinkClick(qobject_cast<QLabel *>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::ShowAbout(QWidget *owner)
{
    // The box lives on the stack, so it and its child widgets are destroyed when exec returns.
    TfrmAbout box(owner);
    box.exec();
}

} // namespace qv
