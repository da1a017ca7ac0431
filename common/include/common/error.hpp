#pragma once
// Errors are values: a chain of messages from the outermost context down to the root cause.
// The chain is joined with ": " only where it leaves the program (a command reply, a console line).

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

// The portable kind of an operating-system failure. The platform layer sets it from the system's own code
// in one classification, so callers decide by kind and never compare a system's codes.
enum class ErrorKind {
    none,               // not an operating-system failure
    not_found,          // the file, or a folder on its path, does not exist
    not_a_directory,    // the path runs through something that is not a folder
    is_a_directory,     // a folder where a file was expected
    already_exists,     // the target name is taken
    not_empty,          // a folder that still holds entries
    permission_denied,  // access refused
    would_block,        // held by another holder (a lock taken elsewhere)
    invalid_input,      // an argument the system refuses
    other,              // an operating-system failure of none of the kinds above
};

struct Error {
    // chain[0] is the outermost context, chain.back() the root cause.
    std::vector<std::string> chain;
    // The kind of the root cause; `none` when it did not come from the operating system.
    ErrorKind kind = ErrorKind::none;

    std::string text() const;                    // the chain joined with ": "
    const std::string& root() const;             // the root cause's message
    const std::string& outermost() const;        // the outermost message
    bool from_os() const { return kind != ErrorKind::none; }
    // The path names nothing: the entry is missing, or a folder on its way is missing or is no folder
    // (Windows reports both as not found; readers that take a missing file as empty use this).
    bool is_not_found() const { return kind == ErrorKind::not_found || kind == ErrorKind::not_a_directory; }
};

// An error with one message.
Error make_error(std::string message);
// An operating-system cause: "<description> (os error <code>)". Only the platform layer makes these.
Error os_error(ErrorKind kind, int code, std::string_view description);
// The chain with one more context message in front.
Error with_context(Error error, std::string context);

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(make_error(std::move(message))); }
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }
// Forwards a failure with one more context message in front, to a result of any type:
//     if (!bytes) return common::fail_with_context(std::move(bytes.error()), fmt::format("Reading {}", path));
inline std::unexpected<Error> fail_with_context(Error error, std::string context) {
    return std::unexpected(with_context(std::move(error), std::move(context)));
}

// Adds a context message to a failed result; a success passes through unchanged.
template <class T>
Result<T> add_context(Result<T> result, std::string context) {
    if (!result) return fail_with_context(std::move(result.error()), std::move(context));
    return result;
}

// The error text for an exception that escaped a body: "<head>: <what>" for a std::exception, `head` alone
// for anything else. Call it only inside a catch handler.
std::string current_exception_text(std::string_view head);

}  // namespace common
