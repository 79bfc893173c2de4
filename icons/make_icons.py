#!/usr/bin/env python3
"""Renders icon.svg into every icon file the program ships.

Run by hand after changing the artwork (needs rsvg-convert from Debian's
librsvg2-bin); the results are committed, so the build needs neither.
"""
import pathlib
import struct
import subprocess
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def render(size: int) -> bytes:
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "icon.png"
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", str(out), str(HERE / "icon.svg")],
                       check=True)
        return out.read_bytes()


def ico(images: dict[int, bytes]) -> bytes:
    # ICONDIR, one ICONDIRENTRY per image, then the PNG images themselves.
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images.items():
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return head + entries + data


def icns(images: dict[str, bytes]) -> bytes:
    # "icns", total length, then (type, length including the 8-byte head, PNG).
    body = b"".join(kind.encode() + struct.pack(">I", 8 + len(png)) + png for kind, png in images.items())
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main() -> None:
    sizes = {size: render(size) for size in (16, 32, 48, 64, 128, 256, 512)}
    (HERE / "32x32.png").write_bytes(sizes[32])
    (HERE / "128x128.png").write_bytes(sizes[128])
    (HERE / "128x128@2x.png").write_bytes(sizes[256])
    (HERE / "icon.ico").write_bytes(ico({s: sizes[s] for s in (16, 32, 48, 64, 256)}))
    (HERE / "icon.icns").write_bytes(icns({"ic07": sizes[128], "ic08": sizes[256], "ic09": sizes[512],
                                           "icp5": sizes[32], "icp6": sizes[64]}))


if __name__ == "__main__":
    main()
