#pragma once

#include "framework/mail/MailMessage.h"

#include <string>

namespace qv {

// The readable text of a received message. A message without parts gives its
// body; otherwise the text parts are gathered by subtype (parts of one subtype
// joined by CR LF) and the first subtype of the ";"-separated preference list
// with a non-empty text wins, e.g. "plain;html;richtext;enriched". The empty
// text when none is present.
std::string GetMessageBodyText(const TMailMessage &message, const std::string &preferences);

// Deletes the files holding the message's attachments; failures are ignored.
void DeleteAttachmentFiles(const TMailMessage &message);

} // namespace qv
