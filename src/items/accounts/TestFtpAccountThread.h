#pragma once

#include "items/accounts/AccountTestThread.h"

#include <string>
#include <vector>

namespace qv {

// The FTP account test: connects and logs in, sends NOOP, disconnects.
class TTestFtpAccountThread : public TAccountTestThread {
public:
    static constexpr const char *Caption = "Testing ftp account";
    static std::vector<std::string> Steps();

    std::string Host; // "host[:port]"
    std::string Username;
    std::string Password;
    bool PassiveMode = false;

    void Execute() override;
};

} // namespace qv
