#pragma once

#include "engine/ActionThread.h"
#include "framework/mail/MailMessage.h"

#include <array>
#include <string>

namespace qv {

// The settings of an e-mail action as stored with the item, constants not yet
// expanded.
struct TEmailActionSettings {
    std::string Account;
    std::string To;
    std::string CC;
    std::string BCC;
    std::string Subject;
    std::string Body;
    bool SendOnlyWithAttachments = false;

    static TEmailActionSettings FromValues(const TStringList &values);
};

// Action type 10: every listed file that passes the filter becomes an
// attachment of one message, sent through the account's outgoing server after
// the last file. Files and the file list stay as they are. A file is read only
// when the message is sent, so a file gone by then fails the sending.
//
// Steps: 0 "Checking e-mail account", 1 "Processing folders", 2 "Processing
// files", 3 "Sending e-mail".
class TEmailActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    static constexpr int AccountStep = 0;
    static constexpr int SendStep = 3;

    // The stored account reference, constants expanded.
    std::string Account;
    // Recipients, subject and text from the set-up; the attachments gathered
    // by the walk. Bcc addresses reach only the envelope.
    TMailMessage Message;
    // To, then Cc and Bcc each after a ";" when there are any: for log lines
    // and the result list.
    std::string RecipientsText;
    bool SendOnlyWithAttachments = false;

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    // Attaching reads nothing of the file.
    unsigned ProcessFields() const override { return ListNames; }
    // Resolves the account; false (the walk skipped) when it is unknown.
    bool BeforeRun() override;
    // Sends the message after a successful walk.
    void AfterRun(bool success) override;

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               int itemType, bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
               const TEmailActionSettings &settings);

private:
    // Sends Message through the account found by BeforeRun; throws the
    // cleaned error.
    void send();

    std::string accountKey_;
    std::string accountName_;
    // To, CC and BCC as set up, constants expanded.
    std::array<std::string, 3> recipientFields_;
};

} // namespace qv
