#pragma once

#include "engine/Job.h"
#include "framework/gui/FormClass.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "items/accounts/EmailAccount.h"
#include "items/accounts/FlickrAccount.h"
#include "items/accounts/FtpAccount.h"
#include "items/accounts/gui/AccountLists.h"
#include "support/gui/GuiHarness.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace accountgui {

using Values = std::map<std::string, std::string>;

// Writes a record under collection as any program would: from the stored
// names alone, not through the account kinds.
inline void writeRecord(const std::string &collection, const std::string &key, const Values &values)
{
    qv::TRegistryObjectDescriptor store(nullptr, "records", "record", collection);
    qv::TStringList fields;
    for (const auto &[name, value] : values)
        store.SetField(name, value, fields);
    store.SaveFields(fields, key);
}

inline Values readRecord(const std::string &collection, const std::string &key)
{
    qv::TRegistryObjectDescriptor store(nullptr, "records", "record", collection);
    qv::TStringList fields;
    Values values;
    if (!store.LoadFields(fields, key))
        return values;
    for (int i = 0; i < fields.Count(); ++i)
        values[fields[i]] = store.GetFieldValue(fields[i], fields);
    return values;
}

// The three kinds with their dialogs, as the list windows open them.
struct Kinds {
    qv::TEmailAccount email{&qv::EmailAccountFormClass()};
    qv::TFtpAccount ftp{&qv::FtpAccountFormClass()};
    qv::TFlickrAccount flickr{&qv::FlickrAccountFormClass()};
};

class AccountWindows : public ::testing::Test {
protected:
    // The kind's dialog for the account stored under id (empty: a new one),
    // shown and loaded.
    static std::unique_ptr<qv::TXForm> openDialog(qv::TAccountKind &kind, const std::string &id, bool viewMode = false)
    {
        std::unique_ptr<qv::TXForm> form = kind.EditFormClass->Create(nullptr);
        form->Descriptor = &kind;
        form->Id = id;
        form->ViewMode = viewMode;
        EXPECT_TRUE(qvtest::showActive(*form));
        return form;
    }

    Kinds kinds;
};

inline QLineEdit *edit(QWidget *form, const std::string &field)
{
    auto *found = form->findChild<QLineEdit *>(QString::fromStdString("_col_" + field));
    EXPECT_TRUE(found) << field;
    return found;
}

inline void type(QWidget *form, const Values &texts)
{
    for (const auto &[field, text] : texts)
        edit(form, field)->setText(QString::fromStdString(text));
}

} // namespace accountgui
