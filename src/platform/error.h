// The common base of the program's own error kinds: fixed descriptions, a domain and a code.
#pragma once

#include <exception>
#include <ostream>
#include <string>

namespace quorvale {

// Common base of the program's own error kinds. Each kind is a small set of
// cases with fixed English descriptions: what() is that description, which is
// what log lines show. Domain and code identify the case the way the platform
// identifies errors that carry no description of their own (the agent bridge
// replies with those): the domain is "Quorvale." and the type's name, the code
// the case's position counted from 0.
class QuorvaleError : public std::exception {
public:
    ~QuorvaleError() override = default;

    virtual std::string errorDomain() const = 0;
    virtual int errorCode() const noexcept = 0;

    std::string description() const { return what(); }

protected:
    QuorvaleError() = default;
    QuorvaleError(const QuorvaleError&) = default;
    QuorvaleError& operator=(const QuorvaleError&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const QuorvaleError& error) { return os << error.what(); }

}  // namespace quorvale
