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


def load(threads=2, ahead=8, one_by_one=False):
    """The load byte: also through a LoadPipeline, with `threads` lookup threads (0: as many as the
    size lookup asks for), `ahead` rows ahead, the taker taking one row per call or all ready."""
    assert 0 <= threads <= 3 and 1 <= ahead <= 8
    return 0x80 | threads | (ahead - 1) << 2 | (0x20 if one_by_one else 0)


def case(flags=0, lookup_throw=0, row_throw=0, fail_after=0, code=0, stop_after=0, through=0,
         prefix="", suffix="", lines=(), separator=".", folder="D:\\dir", join="\r\n", probe="",
         entries=()):
    out = bytearray([flags, (row_throw << 4) | lookup_throw])
    out += bytes([fail_after]) + struct.pack("<I", code) + bytes([stop_after, through])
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

# Files and folders of every kind in turn, for the ends part-way and the Loads.
SHORT = [
    (".", DIR, 0),
    ("..", DIR, 0),
    ("a.txt", ARCHIVE, 1029),
    ("Docs", DIR, 0),
    ("b.TXT", 0, 2**40),
    ("desktop.ini", HIDDEN | SYSTEM, 282),
    ("$RECYCLE.BIN", DIR | HIDDEN | SYSTEM, 0),
    ("c.doc", 0, 0),
    ("d", 0, 1023),
    ("e.txt", 0, 5),
    ("More", DIR, 0),
    ("f.tar.gz", 0, 1 << 30),
]

NETNAME_DELETED, NOT_READY, HRESULT_NOT_READY = 64, 21, 0x80070015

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
    # FindNext fails part-way, after the first entry, after the last.
    "next-fails": case(0, fail_after=5, code=NETNAME_DELETED, entries=SHORT),
    "next-fails-first": case(LIST_FOLDERS, fail_after=1, code=NOT_READY, entries=SHORT),
    "next-fails-last": case(NUMBERED, fail_after=len(SHORT), code=HRESULT_NOT_READY, entries=SHORT),
    "next-fails-code-zero": case(0, fail_after=3, code=0, lines=["txt", "TXT"], entries=SHORT),
    # The observer stops the scan, on the first and the last entry, before and after a failure.
    "stop": case(0, stop_after=4, lines=["txt", "txt"], entries=SHORT),
    "stop-first": case(LIST_FOLDERS, stop_after=1, entries=SHORT),
    "stop-last": case(NUMBERED, stop_after=len(SHORT), entries=SHORT),
    "stop-beyond": case(0, stop_after=40, entries=SHORT),
    "stop-where-next-fails": case(0, fail_after=6, code=NETNAME_DELETED, stop_after=6,
                                  entries=SHORT),
    "fails-before-stop": case(0, fail_after=3, code=NETNAME_DELETED, stop_after=7, entries=SHORT),
    "stop-lookup-throws": case(0, lookup_throw=3, stop_after=9, entries=SHORT),
    # The same entries through a Load.
    "load-files": case(through=load(2, 4), entries=SHORT),
    "load-asks": case(NUMBERED, through=load(0, 8), lines=["txt", "TXT", "gz"], entries=SHORT),
    "load-one-ahead": case(ANCHOR, through=load(3, 1, one_by_one=True), entries=MARKUP),
    "load-folders": case(LIST_FOLDERS | NUMBERED, through=load(1, 2), entries=MIXED),
    "load-fails": case(0, fail_after=7, code=NETNAME_DELETED, through=load(3, 2), entries=SHORT),
    "load-fails-first-next": case(0, fail_after=1, code=NOT_READY, through=load(1, 1),
                                  entries=SHORT),
    "load-first-fails": case(FIRST_FAILS, through=load(2, 3), entries=SHORT),
    "load-empty": case(0, through=load(2, 1), entries=[]),
    "load-stops": case(0, stop_after=5, through=load(2, 1), lines=["txt", "TXT"], entries=SHORT),
    "load-stops-at-once": case(0, stop_after=2, through=load(3, 1, one_by_one=True),
                               entries=SHORT),
    # One lookup thread claims many rows at once: lookups past the stop are under way when it comes.
    "load-stops-lookups-under-way": case(0, stop_after=3, through=load(1, 8),
                                         entries=[(f"f{i}.txt", 0, 100 + i) for i in range(14)]),
    "load-stops-last": case(0, stop_after=len(SHORT), through=load(0, 2), entries=SHORT),
    "load-stops-after-failure": case(0, fail_after=4, code=NETNAME_DELETED, stop_after=9,
                                     through=load(1, 8), entries=SHORT),
    "load-lookup-throws": case(0, lookup_throw=4, through=load(3, 2), lines=["txt", "txt"],
                               entries=SHORT),
    "load-stops-lookup-throws": case(0, lookup_throw=2, stop_after=6, through=load(2, 1),
                                     entries=SHORT),
    "load-many": case(0, through=load(3, 8, one_by_one=True), lines=["txt"] * 8,
                      entries=SHORT + MARKUP),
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
