#pragma once

#include "items/accounts/gui/AccountForm.h"

namespace qv {

// The edit dialog of a Flickr account: name, user name and password. Its
// Test button does nothing: nothing uses these accounts yet.
class TfrmFlickrAccount : public TAccountForm {
    Q_OBJECT
public:
    explicit TfrmFlickrAccount(QWidget *owner = nullptr);

    void TestAccount() override {}
};

} // namespace qv
