#include "common/error.hpp"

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

Error os_error(int code, std::string_view description) {
    Error e;
    e.chain.push_back(fmt::format("{} (os error {})", description, code));
    e.os_code = code;
    return e;
}

Error with_context(Error error, std::string context) {
    error.chain.insert(error.chain.begin(), std::move(context));
    return error;
}

}  // namespace common
