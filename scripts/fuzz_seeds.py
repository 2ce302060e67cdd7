#!/usr/bin/env python3
"""Writes seed inputs for one fuzz target into a corpus directory.

Each target gets inputs its own entry point accepts, cut from the shipped files: the section
readers get section bodies (the text after the keyword their caller has already read), the
readers of whole files get whole files. Usage: fuzz_seeds.py TARGET CORPUS_DIR
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
TEST_DATA = ROOT / "tests" / "data"


def files(*patterns):
    found = []
    for base in (DATA, TEST_DATA):
        for pattern in patterns:
            found.extend(sorted(base.rglob(pattern)))
    return found


def text(path):
    return path.read_bytes()


def after_first_word(data):
    """The body of a whole file: everything after its header word."""
    match = re.match(rb"\s*\S+", data)
    return data[match.end():] if match else data


def sections(data, keyword, end):
    """Each section body that follows `keyword` up to and including `end`."""
    pattern = rb"(?<!\S)" + re.escape(keyword) + rb"(?!\S)(.*?)(?<!\S)" + re.escape(end) + rb"(?!\S)"
    return [m.group(1) + end + b"\n" for m in re.finditer(pattern, data, re.S)]


def drawings():
    return [p for p in files("*.GLY", "*.gly") if text(p).lstrip().startswith(b"glyphfile")] + [
        p for p in (DATA / "help").iterdir() if text(p).lstrip().startswith(b"glyphfile")
    ]


def design_sources():
    return files("*.BST", "*.cgl", "*.ngl", "*.dgl")


def seeds_for(target):
    if target == "beast_read":
        found = [after_first_word(text(p)) for p in files("*.BST")]
        for p in files("*.SCN"):
            found += sections(text(p), b"beast", b"endbeast")
        return found
    if target == "scenario_read":
        return [after_first_word(text(p)) for p in files("*.SCN")]
    if target == "sim_scene":
        return [text(p) for p in files("*.SCN")]
    if target == "sim_record_sel":
        # A selection line, then a view line.
        return [b"0:10-19\n0,0,1", b"1:probes\n-20.5,10,2.5", b"3:7\n1e3,1e-3,0.5",
                b"0:0-0\n0,0,0", b"12:probes\n1,2", b"0:5-3\na,b,c"]
    if target == "board_glyph_read":
        return [after_first_word(text(p)) for p in drawings()]
    if target == "boardo_read":
        found = []
        for p in files("*.SCN", "*.BST"):
            found += sections(text(p), b"boardo", b"endboardo")
        found += [after_first_word(text(p)) for p in files("*.BO")]
        return found + [b"glyphfile ROCK.GLY xy 5 5 radi 2 endboardo\n"]
    if target == "nglyph_read":
        # The first byte picks the reader: DGlyph, NVec, CConn, CRange, NGlyph, CGlyph.
        kinds = [(b"DGlyph", b"endDGlyph"), (b"NVec", b"endNVec"), (b"CConn", b"endCConn"),
                 (b"range", b"endCRange"), (b"NGlyph", b"endNGlyph"), (b"CGlyph", b"endCGlyph")]
        found = []
        for p in design_sources():
            for kind, (word, end) in enumerate(kinds):
                found += [bytes([kind]) + body for body in sections(text(p), word, end)[:6]]
        return found
    if target == "crange_str_to":
        ranges = set()
        for p in files("*.BST", "*.cgl") + list((DATA / "help").iterdir()):
            ranges.update(re.findall(rb"[{\[][^\s]*[\])]", text(p)))
        return sorted(ranges) + [b"[0>4](2>0)", b"[0>9](1>0.5)", b"[-3w][0][5>2w]",
                                 b"{0.5/0.25}[3>4](2)", b"[0](1e-05>-2.5e+12)"]
    if target == "help_page":
        return [text(p) for p in (DATA / "help").iterdir()
                if not text(p).lstrip().startswith(b"glyphfile")]
    raise SystemExit(f"fuzz_seeds.py: no seeds known for {target}")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    target, out = sys.argv[1], pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    seeds = [s for s in seeds_for(target) if s]
    if not seeds:
        raise SystemExit(f"fuzz_seeds.py: no seeds found for {target}")
    for i, seed in enumerate(seeds):
        (out / f"seed-{i:03d}").write_bytes(seed)
    print(f"{target}: {len(seeds)} seeds")


if __name__ == "__main__":
    main()
