#!/usr/bin/env python3
"""Writes the starting corpus of core_fuzz into fuzz/corpus/, in the input layout described at the top
of core_fuzz.cpp. Run it again after changing that layout; the inputs are small and kept in git."""

import pathlib
import struct

LIST_FOLDERS, SYSTEM_FOLDERS, NUMBERED, ANCHOR, ANCHOR_NO_EXT, EXCLUDE, FIRST_FAILS, MOVING = (
    1 << bit for bit in range(8)
)
DIR, HIDDEN, SYSTEM, ARCHIVE = 0x10, 0x02, 0x04, 0x20


def units(value):
    """Each code unit: ASCII as one byte, anything else as 0x80 and 2 bytes, low byte first."""
    codes = value if isinstance(value, list) else [ord(ch) for ch in value]
    assert all(code < 0x10000 for code in codes), value
    return codes, b"".join(
        bytes([code]) if code < 0x80 else b"\x80" + struct.pack("<H", code) for code in codes
    )


def text(value, bound):
    """A length byte, then the code units."""
    codes, encoded = units(value)
    assert len(codes) <= bound, value
    return bytes([len(codes)]) + encoded


def size(value):
    """Selector 3 and eight bytes, or the selector of its own for 0, 2^32 - 1 and 2^64 - 1."""
    if value == 0:
        return b"\x00"
    if value == 0xFFFFFFFF:
        return b"\x01"
    if value == 2**64 - 1:
        return b"\x02"
    return b"\x03" + struct.pack("<Q", value)


def case(flags=0, lookup_throw=0, row_throw=0, prefix="", suffix="", lines=(), separator=".",
         folder="D:\\dir", join="\r\n", probe="", entries=()):
    out = bytearray([flags, (row_throw << 4) | lookup_throw])
    out += text(prefix, 16) + text(suffix, 16)
    out += bytes([len(lines)]) + b"".join(text(line, 8) for line in lines)
    codes, encoded = units(separator)
    assert 1 <= len(codes) <= 3, separator
    out += bytes([len(codes) - 1]) + encoded
    out += text(folder, 32) + text(join, 4) + text(probe, 8)
    out += bytes([len(entries)])
    for name, attributes, bytes_ in entries:
        out += bytes([attributes]) + size(bytes_) + text(name, 32)
    return bytes(out)


MIXED = [
    (".", DIR, 0),
    ("..", DIR, 0),
    ("zeta.txt", ARCHIVE, 1536),
    ("$Recycle.Bin", DIR | HIDDEN | SYSTEM, 0),
    ("Desktop.INI", HIDDEN | SYSTEM | ARCHIVE, 282),
    ("recycler", DIR | HIDDEN | SYSTEM, 0),
    ("alpha.doc", 0, 3221225472),
    ("System Volume Information", DIR | HIDDEN | SYSTEM, 0),
    ("Docs", DIR, 4096),
    ("$WinREAgent", DIR, 0),
    ("README", 0, 1023),
    ("RECYCLEX", DIR, 0),
    ("desktop.inx", 0, 7),
    ("hidden.txt", HIDDEN | SYSTEM, 1048575),
]

MARKUP = [
    (".", DIR, 0),
    ("a\"b<c>&d.txt", 0, 1029),
    ("x.<b>", 0, 1),
    ("<q>.txt", 0, 1048576),
    ("&quot;.htm", 0, 1073741823),
    ("a&lt;b.txt", 0, 3),
    ("C#.txt", 0, 4),
    ("50%.txt", 0, 5),
    ("why?.htm", 0, 6),
    ("%23%3F%.x#?&", 0, 7),
    ("name.", 0, 1024),
    (".gitignore", 0, 12),
    ("archive.tar.gz", 0, 2**64 - 1),
    ("<d>\"", DIR, 0),
]

SIZES = [
    ("zero", 0, 0),
    ("one", 0, 1),
    ("b1023", 0, 1023),
    ("k1024", 0, 1024),
    ("half-up", 0, 1029),  # 1.00488... KB
    ("k-round-up", 0, 1048570),  # rounds to 1024.00 (KB)
    ("m1", 0, 1 << 20),
    ("m-round-up", 0, (1 << 30) - 1),
    ("g1", 0, 1 << 30),
    ("u32max", 0, 0xFFFFFFFF),
    ("huge", 0, 2**63 + 12345),
    ("u64max", 0, 2**64 - 1),
]

SURROGATES = [0xD800, 0xDC00, ord("."), 0xDBFF, 0xDFFF, ord("t"), 0x212A]

STARTERS = {
    "files-plain": case(0, entries=MIXED),
    "folders": case(LIST_FOLDERS, prefix="[", suffix="]", entries=MIXED),
    "folders-system": case(LIST_FOLDERS | SYSTEM_FOLDERS, entries=MIXED),
    "folders-numbered": case(LIST_FOLDERS | NUMBERED, prefix="7", entries=MIXED),
    "files-numbered": case(NUMBERED, prefix="0", suffix="|", lines=["txt", "TXT"], entries=MIXED),
    "anchor-no-ext": case(ANCHOR | ANCHOR_NO_EXT, prefix='<a href="', suffix="<br>",
                          entries=MARKUP),
    "anchor-with-ext": case(ANCHOR, prefix='<a t="<&>" h="', suffix='"<>', entries=MARKUP),
    "anchor-numbered": case(ANCHOR | NUMBERED, entries=MARKUP),
    "folders-anchor": case(LIST_FOLDERS | ANCHOR, entries=MARKUP),
    "include": case(0, lines=["txt", "TXT", "doc", ""], entries=MIXED + MARKUP),
    "include-dots": case(0, lines=[".txt", "tar.gz", "gz", " txt", "txt "], entries=MARKUP),
    "exclude": case(EXCLUDE, lines=["txt", "Txt", "gz"], entries=MIXED + MARKUP),
    "exclude-empty-line": case(EXCLUDE, lines=[""], entries=MARKUP),
    "sizes-dot": case(0, separator=".", entries=SIZES),
    "sizes-comma": case(0, separator=",", entries=SIZES),
    "sizes-long-separator": case(0, separator=" 9(", entries=SIZES),
    "sizes-moving": case(MOVING, lines=["", "", ""], entries=[("a.", 0, 1020), ("b.", 0, 1048000)]),
    "first-fails": case(FIRST_FAILS, entries=MIXED),
    "empty-folder": case(LIST_FOLDERS, entries=[]),
    "dots-only": case(LIST_FOLDERS | SYSTEM_FOLDERS, entries=[(".", DIR, 0), ("..", DIR, 0)]),
    "lookup-throws": case(0, lookup_throw=2, entries=MIXED),
    "sink-throws": case(LIST_FOLDERS, row_throw=1, entries=MIXED),
    "root-folder": case(0, folder="C:\\", join="", entries=[("a.txt", 0, 5)]),
    "share-folder": case(0, folder="\\\\server\\share", join=", ", entries=[("b", 0, 5)]),
    "surrogates": case(ANCHOR | ANCHOR_NO_EXT, lines=[[0xDBFF, 0xDFFF, ord("T"), 0x212A], [0xDFFF]],
                       separator=[0xD800], probe=[ord("G"), 0xD800, 0xDC00],
                       entries=[(SURROGATES, 0, 99999), (SURROGATES, DIR, 0)]),
    "non-ascii-case": case(0, lines=["\u00f3W", "\u00d3W"],
                           entries=[("x.\u00f3w", 0, 1), ("RECYCL\u00c9R", DIR, 0)]),
    "probe-na": case(0, probe="N\\A", entries=[]),
    "probe-kb": case(0, probe="1.5 (KB)", entries=[]),
}


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    corpus.mkdir(exist_ok=True)
    for old in corpus.glob("start-*"):
        old.unlink()
    for name, data in STARTERS.items():
        (corpus / f"start-{name}").write_bytes(data)
    print(f"wrote {len(STARTERS)} starting inputs to {corpus}")


if __name__ == "__main__":
    main()
