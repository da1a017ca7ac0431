"""Reads the resources back from built Windows executables and checks each against its sources.

Usage: check_resources.py VERSION ICON_FOLDER EXE...   (run by the test windows_resources)

Each executable must carry: the icon group 32512 of six 32-bit images, 16 to 256 pixels, each the same
pixels as launcher/frontend/icons/icon-<size>.png; a version block with CompanyName "sorvane",
FileDescription and ProductName "SORVANE", FileVersion and ProductVersion VERSION; and the manifest
(common controls 6.0.0.0, long-path awareness, Windows 10 and 11, per-monitor DPI awareness).
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from icon_images import read_png  # noqa: E402

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"


def resources(pe):
    """{(type, id): bytes} of the first language of every resource."""
    out = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            lang = name.directory.entries[0]
            data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
            out[(kind.id, name.id)] = data
    return out


def bitmap_pixels(data):
    """(width, rows of RGBA) of a 32-bit icon bitmap (bottom-up BGRA, height doubled for the mask)."""
    size, width, height2, _, bits = struct.unpack("<IiiHH", data[:16])
    if size != 40 or bits != 32:
        raise AssertionError("icon bitmap is not a 32-bit one (%d bits)" % bits)
    height = height2 // 2
    rows = []
    for y in range(height):
        start = size + (height - 1 - y) * width * 4
        row = bytearray()
        for x in range(width):
            b, g, r, a = data[start + 4 * x:start + 4 * x + 4]
            row += bytes((r, g, b, a))
        rows.append(bytes(row))
    return width, rows


def check_icons(res, icon_folder, faults):
    group = res.get((RT_GROUP_ICON, 32512))
    if group is None:
        faults.append("no icon group 32512")
        return
    _, kind, count = struct.unpack("<HHH", group[:6])
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bits, length, icon_id = struct.unpack("<BBBBHHIH", group[6 + 14 * i:20 + 14 * i])
        px = w or 256
        sizes.append(px)
        if bits != 32:
            faults.append("icon %d px has %d bits per pixel" % (px, bits))
        data = res.get((RT_ICON, icon_id))
        if data is None or len(data) != length:
            faults.append("icon %d px: image %d missing or of the wrong length" % (px, icon_id))
            continue
        with open(os.path.join(icon_folder, "icon-%d.png" % px), "rb") as f:
            _, _, want = read_png(f.read())
        if data.startswith(b"\x89PNG"):
            width, _, got = read_png(data)
        else:
            width, got = bitmap_pixels(data)
        if width != px or got != want:
            faults.append("icon %d px differs from icon-%d.png" % (px, px))
    if kind != 1 or sizes != [16, 32, 48, 64, 128, 256]:
        faults.append("icon sizes %s" % sizes)


def check_version(pe, version, faults):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for k, v in table.entries.items():
                    strings[k.decode()] = v.decode()
    want = {"CompanyName": "sorvane", "FileDescription": "SORVANE", "ProductName": "SORVANE",
            "FileVersion": version, "ProductVersion": version}
    for k, v in want.items():
        if strings.get(k) != v:
            faults.append("version block %s is %r, not %r" % (k, strings.get(k), v))
    numbers = [int(n) for n in version.split("-")[0].split(".")]
    fixed = pe.VS_FIXEDFILEINFO[0]
    got = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16]
    if got != numbers:
        faults.append("fixed file version %s, not %s" % (got, numbers))


def check_manifest(res, faults):
    data = res.get((RT_MANIFEST, 1))
    if data is None:
        faults.append("no manifest (RT_MANIFEST 1)")
        return
    root = ET.fromstring(data)
    controls = [a for a in root.iter(ASM_V1 + "assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    if not controls or controls[0].get("version") != "6.0.0.0":
        faults.append("manifest lacks the common controls 6.0.0.0")
    if WINDOWS_10_AND_11 not in [s.get("Id") for s in root.iter(COMPAT + "supportedOS")]:
        faults.append("manifest lacks Windows 10 and 11 as a supported system")
    settings = root.find(ASM_V3 + "application/" + ASM_V3 + "windowsSettings")
    if settings is None:
        faults.append("manifest has no windowsSettings")
        return
    long_paths = settings.find(SETTINGS_2016 + "longPathAware")
    if long_paths is None or long_paths.text != "true":
        faults.append("manifest is not long-path aware")
    awareness = settings.find(SETTINGS_2016 + "dpiAwareness")
    if awareness is None or not awareness.text.startswith("PerMonitorV2"):
        faults.append("manifest is not per-monitor DPI aware (dpiAwareness)")
    aware = settings.find(SETTINGS_2005 + "dpiAware")
    if aware is None or aware.text != "true/pm":
        faults.append("manifest is not per-monitor DPI aware before Windows 10 1607 (dpiAware)")


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    version, icon_folder, exes = argv[1], argv[2], argv[3:]
    failed = False
    for exe in exes:
        pe = pefile.PE(exe)
        faults = []
        if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
            faults.append("no resources at all")
        else:
            res = resources(pe)
            check_icons(res, icon_folder, faults)
            check_version(pe, version, faults)
            check_manifest(res, faults)
        for f in faults:
            print("%s: %s" % (os.path.basename(exe), f))
        failed = failed or bool(faults)
        if not faults:
            print("%s: icon, version block and manifest as built" % os.path.basename(exe))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(sys.argv)
