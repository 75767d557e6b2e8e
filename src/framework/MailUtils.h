#pragma once

#include "framework/MailMessage.h"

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

// The display form of an error message: a socket error "Socket Error # N\r\n
// text" shows only its text, an empty message reads "Unknown Error", anything
// else is kept as it is.
std::string CleanErrorMessage(const std::string &message);

// A socket error in the form CleanErrorMessage shortens: number and the system's
// text for it, e.g. "Socket Error # 111\r\nConnection refused.".
std::string SocketErrorMessage(int error);

} // namespace qv
