#pragma once
#include <stdexcept>
#include <string>

namespace tavrin::shell {

// Every error of the shell carries its text to where it is reported.
class ShellError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tavrin::shell
