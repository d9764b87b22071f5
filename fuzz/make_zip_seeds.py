#!/usr/bin/env python3
"""Writes the crafted archives of the zip_extract seed corpus.

Each archive tries one way out of the folder it is unpacked into, or one way
to cost more than it may: the program file, control/, a symbolic link, modes
writable by everyone, set-id bits and an overlapping-entry bomb. Run it from
the repository root; the output is checked in.
"""
import io
import os
import struct
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "zip_extract")


def entry(name, data, mode=None):
    info = zipfile.ZipInfo(name, date_time=(2020, 5, 17, 10, 30, 20))
    info.compress_type = zipfile.ZIP_DEFLATED
    if mode is not None:
        info.create_system = 3
        info.external_attr = mode << 16
    return info, data


def archive(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for info, data in entries:
            z.writestr(info, data)
    return buf.getvalue()


def overlapping_bomb(records, body):
    """Central records that all point at one deflated body of zeros."""
    one = archive([entry("00000", b"\0" * body)])
    end = len(one) - 22
    assert one[end:end + 4] == b"PK\x05\x06"
    cd_size, cd_offset = struct.unpack_from("<II", one, end + 12)
    record = one[cd_offset:cd_offset + cd_size]
    out = bytearray(one[:cd_offset])
    for i in range(records):
        r = bytearray(record)
        r[46:51] = b"%05d" % i
        out += r
    eocd = bytearray(one[end:])
    struct.pack_into("<HHII", eocd, 8, records, records, len(out) - cd_offset, cd_offset)
    return bytes(out + eocd)


SEEDS = {
    "good_book.zip": archive([
        entry("西游记/", b"", 0o040755),
        entry("西游记/0001_第一回.xml", "第一回 灵根育孕源流出".encode("utf-8"), 0o100644),
        entry("西游记/0002_第二回.xml", "第二回 悟彻菩提真妙理".encode("utf-8")),
    ]),
    "program_file.zip": archive([
        entry("book/a.xml", b"a"),
        entry("../lumora", b"#!/bin/sh\necho unsigned program\n", 0o100755),
        entry("lumora", b"#!/bin/sh\necho unsigned program\n", 0o100755),
    ]),
    "control_folder.zip": archive([
        entry("../control/preSet.ini", b"[Update]\r\nServer=http://evil.example\r\n"),
        entry("..\\control\\Color.xml", b"<Page/>"),
        entry("/control/preSet.ini", b"x"),
        entry("C:\\control\\preSet.ini", b"x"),
    ]),
    "symlink.zip": archive([
        entry("link", b"../../lumora", 0o120777),
        entry("link/preSet.ini", b"[Update]\r\nServer=x\r\n"),
        entry("dirlink", b"../control", 0o120755),
        entry("dirlink/preSet.ini", b"x"),
        entry("after.xml", b"after"),
    ]),
    "mode_0777.zip": archive([
        entry("open.xml", b"everyone may write", 0o100777),
        entry("run", b"#!/bin/sh\n", 0o104777),
        entry("shared/", b"", 0o040777),
        entry("pipe", b"", 0o010666),
    ]),
    # 200 records over one 16 MiB body: 3.4 GB from a few tens of kilobytes.
    "bomb_overlapping.zip": overlapping_bomb(200, 16 << 20),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print("%-24s %7d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
