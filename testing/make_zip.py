#!/usr/bin/env python3
"""Writes a ZIP archive for tests, optionally with damaged members.

Usage: make_zip.py OUT.zip MEMBERS.json [STATUS], where MEMBERS is a list of members in order:
  {"name": "a/b.dll", "data": "text" | "data_file": "/path" | "data_repeat": [byte, count],
   "method": "stored" | "deflated" | "bzip2", "damage": "crc" | "inflate" | "short_size" | "encrypted"}
Damage: "crc" flips a byte of the stored data; "inflate" breaks the Deflate stream; "short_size" declares
one byte less than the member holds; "encrypted" sets the encryption flag.
With STATUS (a starter that cannot wait for the script, as under Wine), the script writes "ok" or what went
wrong to that file when it is done. Paths may be Wine paths such as Z:\\tmp\\x.
"""

import json
import os
import struct
import sys
import traceback
import zipfile

from wine_paths import host_path


def data_of(m):
    if "data_repeat" in m:
        byte, count = m["data_repeat"]
        return bytes([byte]) * count
    if "data_file" in m:
        with open(host_path(m["data_file"]), "rb") as f:
            return f.read()
    return m.get("data", "").encode("utf-8")


def write_zip(out, listing):
    with zipfile.ZipFile(out, "w") as z:
        for m in listing:
            method = {"deflated": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2}.get(m.get("method"), zipfile.ZIP_STORED)
            z.writestr(zipfile.ZipInfo(m["name"], (2024, 1, 1, 0, 0, 0)), data_of(m), compress_type=method)

    raw = bytearray(open(out, "rb").read())
    with zipfile.ZipFile(out) as z:
        infos = z.infolist()
    # Central directory entries, in order.
    cd_offsets = []
    pos = raw.rfind(b"PK\x05\x06")
    cd_start = struct.unpack_from("<I", raw, pos + 16)[0]
    p = cd_start
    for _ in infos:
        cd_offsets.append(p)
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", raw, p + 28)
        p += 46 + name_len + extra_len + comment_len

    for m, info, cd in zip(listing, infos, cd_offsets):
        damage = m.get("damage")
        if not damage:
            continue
        local = info.header_offset
        name_len, extra_len = struct.unpack_from("<HH", raw, local + 26)
        data_at = local + 30 + name_len + extra_len
        if damage == "crc":
            raw[data_at] ^= 0xFF
        elif damage == "inflate":
            for i in range(data_at, data_at + min(info.compress_size, 16)):
                raw[i] = 0xFF
        elif damage == "short_size":
            struct.pack_into("<I", raw, local + 22, info.file_size - 1)
            struct.pack_into("<I", raw, cd + 24, info.file_size - 1)
        elif damage == "encrypted":
            for at in (local + 6, cd + 8):
                flags = struct.unpack_from("<H", raw, at)[0]
                struct.pack_into("<H", raw, at, flags | 1)

    open(out, "wb").write(raw)


def main():
    out, spec_file = host_path(sys.argv[1]), host_path(sys.argv[2])
    with open(spec_file) as f:
        listing = json.load(f)
    write_zip(out, listing)


if len(sys.argv) > 3:
    status = host_path(sys.argv[3])
    try:
        main()
        text = "ok"
    except Exception:
        text = traceback.format_exc()
    with open(status + ".part", "w") as f:
        f.write(text)
    os.replace(status + ".part", status)
else:
    main()
