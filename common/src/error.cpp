#include "common/error.hpp"

#include <exception>

#include <fmt/format.h>

namespace common {

std::string Error::text() const {
    std::string out;
    for (const auto& m : chain) {
        if (!out.empty()) out += ": ";
        out += m;
    }
    return out;
}

const std::string& Error::root() const {
    static const std::string empty;
    return chain.empty() ? empty : chain.back();
}

const std::string& Error::outermost() const {
    static const std::string empty;
    return chain.empty() ? empty : chain.front();
}

Error make_error(std::string message) {
    Error e;
    e.chain.push_back(std::move(message));
    return e;
}

Error os_error(ErrorKind kind, int code, std::string_view description) {
    Error e;
    e.chain.push_back(fmt::format("{} (os error {})", description, code));
    e.kind = kind;
    return e;
}

Error with_context(Error error, std::string context) {
    error.chain.insert(error.chain.begin(), std::move(context));
    return error;
}

std::string current_exception_text(std::string_view head) {
    try {
        throw;
    } catch (const std::exception& e) {
        return fmt::format("{}: {}", head, e.what());
    } catch (...) {
        return std::string(head);
    }
}

}  // namespace common
