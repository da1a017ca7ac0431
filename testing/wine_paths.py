"""Paths the Windows build's tests give the test scripts under Wine, in this system's own form."""

import os


def host_path(p):
    """The Unix form of a Windows path such as Z:\\tmp\\x or C:\\users\\x (through the Wine prefix's drive
    links); any other path as it is."""
    if len(p) >= 3 and p[0].isalpha() and p[1] == ":" and p[2] == "\\":
        prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
        drive = os.path.realpath(os.path.join(prefix, "dosdevices", p[0].lower() + ":"))
        return os.path.join(drive, *p[3:].split("\\"))
    return p
