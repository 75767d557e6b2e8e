#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

// A replacement template split into literal runs, group references and
// "$ident" variables. Malformed references fall back to literal text, so
// compiling never fails.
class FormatTemplate {
public:
    struct Token {
        enum Kind { Literal, Group, Variable } kind;
        std::string text; // the bytes of a literal, the name of a variable
        int group = 0;
    };

    // groupCount: capturing groups of the pattern; namedGroup: the number of a
    // named group, not positive when there is none.
    FormatTemplate(const std::string &text, int groupCount,
                   const std::function<int(const std::string &)> &namedGroup);

    const std::vector<Token> &Tokens() const { return tokens_; }

private:
    void AppendLiteral(char c);
    void AppendToken(Token token);
    // Each reads one element starting at text[pos] and returns the position after it.
    size_t ReadEscape(const std::string &text, size_t pos);
    size_t ReadDollar(const std::string &text, size_t pos, int groupCount,
                      const std::function<int(const std::string &)> &namedGroup);

    std::vector<Token> tokens_;
};

} // namespace qv
