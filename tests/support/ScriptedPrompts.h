#pragma once

#include "framework/worker/UserPrompts.h"

#include <deque>
#include <string>
#include <vector>

namespace qvtest {

// A message service answered from a script. Each expected box names its kind,
// its exact text and the modal result the "user" gives. A box that was not
// expected, or that differs from the next expectation, fails the test and is
// answered ModalCancel; expectations still waiting when the fake is destroyed
// fail the test too.
class ScriptedPrompts : public qv::TUserPrompts {
public:
    struct Box {
        qv::TMessageKind kind;
        std::string text;
        qv::TMessageButtons buttons;
    };

    ScriptedPrompts() = default;
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    // Adds one box to the script; returns *this so expectations chain.
    ScriptedPrompts &Expect(qv::TMessageKind kind, std::string text, int answer = qv::ModalOk);
    // True when every expected box was shown.
    bool Done() const { return expected_.empty(); }
    // Forgets what is still expected, without failing.
    void Clear() { expected_.clear(); }

    int ShowMessageDialog(const std::string &text, qv::TMessageKind kind, qv::TMessageButtons buttons) override;

    // Every box shown, in order, expected or not.
    std::vector<Box> shown;

private:
    struct Expected {
        qv::TMessageKind kind;
        std::string text;
        int answer;
    };
    std::deque<Expected> expected_;
};

const char *KindName(qv::TMessageKind kind);

} // namespace qvtest
