#pragma once
// The command that runs one of the test scripts with Python.
//
// Under Wine (the Windows build's tests) the scripts run on the build machine's own Python. Wine starts a
// Unix program without giving its starter a handle to wait on or a thread to resume, so such a program
// cannot be a child that the platform's process layer manages: cmd.exe starts it instead (through a link
// whose name has the .exe ending cmd.exe asks for), and the caller learns through files in the folder it
// shares with the script that the script has done its work. The script receives Windows paths and takes
// them in their Unix form.

#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> python_command() {
#ifdef _WIN32
    std::string link = "Z:" SORVANE_TEST_PYTHON_LINK;  // the Unix root is drive Z:
    for (char& c : link)
        if (c == '/') c = '\\';
    return {"cmd.exe", "/c", link};
#else
    return {"python3"};
#endif
}

// Whether the script runs detached from its starter (under Wine), so that its end must be watched for.
inline constexpr bool python_runs_detached =
#ifdef _WIN32
    true;
#else
    false;
#endif

}  // namespace testing_support
