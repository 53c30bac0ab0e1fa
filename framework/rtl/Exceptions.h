#pragma once
// The framework's exception types. Every fallible framework or program call that
// does not return a value raises one of these, carrying the system's own message;
// the framework catches them where it calls a handler and hands them to the
// application's standard error report.

#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A run-time input/output failure: the code of the run-time's error table
// (2 file not found, 5 access denied, 100 read beyond end, 101 disk full, ...)
// and its text.
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, std::string message) : Exception(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};
