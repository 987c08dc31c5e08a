#pragma once
// The run time's exception classes. what() is the message as UTF-8, exactly as raised.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    // The class name as the crash report shows it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

    std::string Message;
};

#define QUORVA_DECLARE_EXCEPTION(Name, Base)                                                                 \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        const char* ClassName() const noexcept override { return #Name; }                                    \
    };

QUORVA_DECLARE_EXCEPTION(EConvertError, Exception)
QUORVA_DECLARE_EXCEPTION(EStringListError, Exception)
QUORVA_DECLARE_EXCEPTION(EMathError, Exception)
QUORVA_DECLARE_EXCEPTION(EOverflow, EMathError)
QUORVA_DECLARE_EXCEPTION(EZeroDivide, EMathError)
QUORVA_DECLARE_EXCEPTION(EInvalidOp, EMathError)
QUORVA_DECLARE_EXCEPTION(EStreamError, Exception)
QUORVA_DECLARE_EXCEPTION(EFCreateError, EStreamError)
QUORVA_DECLARE_EXCEPTION(EWriteError, EStreamError)

// The most that a message holds: what the error dialog and the bug report take of any message.
constexpr std::size_t MaxMessageBytes = 64 * 1024;

// before + text + after, where text is outside text that may be megabytes long (a reply's field, a status
// line): of it, only what fits the message in MaxMessageBytes is kept, then "…". Never cuts a UTF-8 sequence.
std::string BoundedMessage(std::string_view before, std::string_view text, std::string_view after);

// The floating-point errors with the run time's own messages.
[[noreturn]] void RaiseOverflow();   // EOverflow "Floating point overflow"
[[noreturn]] void RaiseZeroDivide(); // EZeroDivide "Floating point division by zero"
[[noreturn]] void RaiseInvalidOp();  // EInvalidOp "Invalid floating point operation"
