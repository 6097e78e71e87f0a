#!/usr/bin/env python3
"""Writes the release packages the unpack tests read, into the folder given.

Most are made with Python's zipfile; those named zipcli-* with Debian's `zip`
command. Program files are small crafted PE headers (checkExecutable reads
only the headers). Each package NAME.zip comes with NAME.files: the folder of
the files it was made from, for comparing what was extracted.
"""
import os
import shutil
import struct
import subprocess
import sys
import warnings
import zipfile


def pe(machine=0x8664, characteristics=0x0022):
    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 60, 64)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", machine, 1, 0, 0, 0, 240, characteristics)
    return bytes(dos) + coff + b"\0" * 512


FILES = {
    "QuorvexNative.exe": pe() + b"new program" * 1000,
    "logo_lumavo.png": b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 40,
    "mpv/mpv.exe": pe() + b"player" * 500,
    "mpv/mpv/fonts.conf": b"<fontconfig></fontconfig>\n",
}
ALL = list(FILES)


def write_zip(path, entries, method=zipfile.ZIP_DEFLATED):
    """entries: list of (name, data, unix_mode or None, dos_attr or None)."""
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data, mode, dos in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 1, 0, 0, 0))
            info.compress_type = method
            if mode is not None:
                info.create_system = 3
                info.external_attr = mode << 16
            else:
                info.create_system = 0
                info.external_attr = dos or 0
            z.writestr(info, data)


def regular(names, files=FILES):
    return [(n, files[n], 0o100644, None) for n in names]


def patch_entry_headers(path, name, field_at, change):
    """Applies change(data, offset) to one field of an entry in both its
    central and local header; field_at gives the field's offset per header."""
    data = bytearray(open(path, "rb").read())
    raw = name.encode()
    for sig, name_at in ((b"PK\x01\x02", 46), (b"PK\x03\x04", 30)):
        at = 0
        while True:
            at = data.find(sig, at)
            if at < 0:
                break
            if data[at + name_at:at + name_at + len(raw)] == raw:
                change(data, at + field_at[sig])
            at += 4
    open(path, "wb").write(bytes(data))


def patch_central_size(path, name, delta):
    """Changes the declared uncompressed size of one entry in both headers."""
    def grow(data, at):
        (size,) = struct.unpack_from("<I", data, at)
        struct.pack_into("<I", data, at, size + delta)
    patch_entry_headers(path, name, {b"PK\x01\x02": 24, b"PK\x03\x04": 22}, grow)


def patch_crc(path, name):
    def flip(data, at):
        data[at] ^= 0xFF
    patch_entry_headers(path, name, {b"PK\x01\x02": 16, b"PK\x03\x04": 14}, flip)


def main(out):
    os.makedirs(out, exist_ok=True)
    src = os.path.join(out, "files")
    for name, data in FILES.items():
        p = os.path.join(src, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        open(p, "wb").write(data)

    z = lambda n: os.path.join(out, n + ".zip")
    write_zip(z("full"), regular(ALL))
    write_zip(z("full-stored"), regular(ALL), zipfile.ZIP_STORED)
    write_zip(z("program-only"), regular(ALL[:1]))
    with zipfile.ZipFile(z("plain-writestr"), "w", zipfile.ZIP_DEFLATED) as plain:
        for name in ALL:  # permissions without a file type in the mode
            plain.writestr(name, FILES[name])
    write_zip(z("two"), regular(ALL[:2]))
    write_zip(z("three"), regular(ALL[:3]))
    write_zip(z("five"), regular(ALL) + [("extra.txt", b"x", 0o100644, None)])
    write_zip(z("empty"), [])
    write_zip(z("one-wrong-name"), [("other.exe", pe(), 0o100644, None)])
    write_zip(z("escape"), [("../QuorvexNative.exe", pe(), 0o100644, None)] + regular(ALL[1:]))
    write_zip(z("absolute"), [("/tmp/QuorvexNative.exe", pe(), 0o100644, None)] + regular(ALL[1:]))
    write_zip(z("logo-folder-name"), regular(ALL[:1]) + [("logo_lumavo.png/", b"", 0o040755, None)] + regular(ALL[2:]))
    write_zip(z("logo-folder-mode"), regular(ALL[:1]) + [("logo_lumavo.png", b"", 0o040755, None)] + regular(ALL[2:]))
    write_zip(z("logo-folder-dos"), regular(ALL[:1]) + [("logo_lumavo.png", b"", None, 0x10)] + regular(ALL[2:]))
    write_zip(z("mpv-symlink"), regular(ALL[:2]) + [("mpv/mpv.exe", b"/usr/bin/true", 0o120777, None)] + regular(ALL[3:]))
    write_zip(z("fonts-fifo"), regular(ALL[:3]) + [("mpv/mpv/fonts.conf", b"", 0o010644, None)])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the duplicate name is the point
        write_zip(z("duplicate"), regular(ALL[:3]) + regular(ALL[1:2]))
    write_zip(z("mpv-32bit"), regular(ALL[:2]) + [("mpv/mpv.exe", pe(machine=0x14c), 0o100644, None)] + regular(ALL[3:]))
    write_zip(z("program-dll"), [("QuorvexNative.exe", pe(characteristics=0x2022), 0o100644, None)])
    write_zip(z("program-truncated"), [("QuorvexNative.exe", b"MZ" + b"\0" * 10, 0o100644, None)])
    write_zip(z("program-not-pe"), [("QuorvexNative.exe", b"plain text, not a program" * 10, 0o100644, None)])
    write_zip(z("logo-smaller"), regular(ALL))
    patch_central_size(z("logo-smaller"), "logo_lumavo.png", -100)
    write_zip(z("logo-larger"), regular(ALL))
    patch_central_size(z("logo-larger"), "logo_lumavo.png", +100)
    # 8 MiB of zeros (a few KiB deflated) declared as 1 KiB.
    bomb = dict(FILES, **{"logo_lumavo.png": bytes(8 << 20)})
    write_zip(z("logo-bomb"), regular(ALL, bomb))
    patch_central_size(z("logo-bomb"), "logo_lumavo.png", 1024 - (8 << 20))
    write_zip(z("logo-crc"), regular(ALL))
    patch_crc(z("logo-crc"), "logo_lumavo.png")
    open(z("not-a-zip"), "wb").write(b"this is not an archive\n" * 100)
    open(z("truncated"), "wb").write(open(z("full"), "rb").read()[:-30])

    # Debian's zip: -D leaves folder entries out, as a release must.
    zipcli = shutil.which("zip")
    if zipcli:
        for name, flags in (("zipcli-full", ["-D", "-X", "-r"]), ("zipcli-stored", ["-D", "-X", "-0", "-r"]),
                            ("zipcli-with-folders", ["-X", "-r"])):
            target = os.path.abspath(z(name))
            if os.path.exists(target):
                os.remove(target)
            subprocess.run([zipcli, "-q", *flags, target, ALL[0], ALL[1], "mpv"], cwd=src, check=True)


if __name__ == "__main__":
    main(sys.argv[1])
