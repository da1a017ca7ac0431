#include "platform/command_line.hpp"

#include <string_view>

namespace platform {

namespace {

bool needs_quotes(std::string_view arg) {
    return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

void append_argument(std::string& line, std::string_view arg) {
    if (!needs_quotes(arg)) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Each backslash before a quote is doubled, and one more escapes the quote itself.
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    // Backslashes before the closing quote are doubled so that it stays a closing quote.
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

common::Result<std::string> quote_command_line(const std::vector<std::string>& argv) {
    if (argv.empty()) return common::fail("No program to start");
    const std::string& program = argv[0];
    // The program name ends at the next double quote whatever precedes it: it cannot hold one.
    if (program.find('"') != std::string::npos) return common::fail("The program path contains a double quote");
    std::string line;
    if (program.empty() || program.find_first_of(" \t") != std::string::npos) {
        line += '"';
        line += program;
        line += '"';
    } else {
        line += program;
    }
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += ' ';
        append_argument(line, argv[i]);
    }
    return line;
}

}  // namespace platform
