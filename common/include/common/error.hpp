#pragma once
// Errors are values: a chain of messages from the outermost context down to the root cause.
// The chain is joined with ": " only where it leaves the program (a command reply, a console line).

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

struct Error {
    // chain[0] is the outermost context, chain.back() the root cause.
    std::vector<std::string> chain;
    // The operating system's error code of the root cause, 0 when it did not come from the OS.
    int os_code = 0;

    std::string text() const;                    // the chain joined with ": "
    const std::string& root() const;             // the root cause's message
    const std::string& outermost() const;        // the outermost message
};

// An error with one message.
Error make_error(std::string message);
// An operating-system cause: "<description> (os error <code>)".
Error os_error(int code, std::string_view description);
// The chain with one more context message in front.
Error with_context(Error error, std::string context);

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(make_error(std::move(message))); }
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

// Adds a context message to a failed result; a success passes through unchanged.
template <class T>
Result<T> add_context(Result<T> result, std::string context) {
    if (!result) return std::unexpected(with_context(std::move(result.error()), std::move(context)));
    return result;
}

// The file-operation form: nothing on success, else the error under the message.
inline Result<> add_io_context(Result<> result, std::string context) {
    return add_context(std::move(result), std::move(context));
}

}  // namespace common
