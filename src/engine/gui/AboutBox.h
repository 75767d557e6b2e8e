#pragma once

#include <QDialog>

class QLabel;

namespace qv {

// The About box: the program's name and version, and two web addresses that
// open in the browser when clicked.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // Shows the box modally until the user closes it.
    static void ShowAbout(QWidget *owner = nullptr);

    // Opens "http://" + the label's text.
    void LinkClick(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace qv
