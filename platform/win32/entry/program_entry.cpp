#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "../wide.hpp"
#include "platform/program_entry.hpp"

// Linked with -municode: the C runtime calls wmain with the command line in UTF-16, which keeps every
// argument (a path in any script) as it was typed; the programs take UTF-8.
int wmain(int argc, wchar_t** argv) {
    // The standard streams carry bytes: a JSON line ends in "\n" alone, never "\r\n".
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(platform::win32::from_wide(argv[i]));
    std::vector<char*> pointers;
    pointers.reserve(args.size() + 1);
    for (auto& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return program_main(argc, pointers.data());
}
