"""Pictures written by other programs decode as those programs' own readers decode them.

One table, writers x variants: each row writes a source picture with one program in one of its
usual variants, then decodes the file with the toolkit (through decode_dump) and with a reference
reader (Pillow, or the format's own tool), and requires the same 24-bit pixels (exactly for
lossless forms, within the row's tolerance for lossy ones). The same file cut short must be
refused, never decoded short.

Run through ctest; by hand: DECODE_DUMP=build/dev/bin/decode_dump /usr/bin/python3 -m pytest
tests/interop
"""

import os
import re
import shutil
import subprocess
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional, Sequence

import numpy as np
import pytest
from PIL import Image

import pictures

CONVERT = "/usr/bin/convert"  # ImageMagick itself, not a wrapper earlier on PATH


@dataclass
class Row:
    writer: str
    variant: str
    ext: str
    source: str  # a kind of pictures.pil()
    write: Callable[[Path, Path, Path], None]  # (source png, source pnm, output)
    reference: Optional[Sequence[str]] = None  # a command printing PNM/PAM, else Pillow
    # a command (input, output) turning the file into one Pillow reads, when Pillow cannot
    convert_for_pillow: Optional[Sequence[str]] = None
    convert_ext: Optional[str] = None  # the converted file's extension, when not the row's
    tolerance: int = 0
    truncates: bool = True  # single-picture files: a cut one must be refused
    needs: Sequence[str] = ()  # programs the row needs
    known_fault: Optional[str] = None  # a fault of ours still open: the row must fail

    @property
    def param(self):
        marks = [pytest.mark.xfail(strict=True, reason=self.known_fault)] if self.known_fault else []
        return pytest.param(self, id=self.name, marks=marks)

    @property
    def name(self):
        return f"{self.writer}-{self.ext}-{self.variant}"


def run(*argv, stdin=None, stdout=None):
    subprocess.run([str(a) for a in argv], check=True, stdin=stdin, stdout=stdout,
                   stderr=subprocess.PIPE)


def im(*options, fmt=None):
    """ImageMagick: convert SOURCE OPTIONS FMT:OUT."""
    def write(png, pnm, out):
        target = f"{fmt}:{out}" if fmt else str(out)
        run(CONVERT, png, *options, target)
    return write


def im_frames(*options, fmt=None):
    """ImageMagick with two frames: the source, then the source flipped."""
    def write(png, pnm, out):
        target = f"{fmt}:{out}" if fmt else str(out)
        run(CONVERT, png, "(", png, "-flip", ")", *options, target)
    return write


def pil(fmt, mode=None, **options):
    def write(png, pnm, out):
        image = Image.open(png)
        image.load()
        if mode is not None:
            image = image.convert(mode)
        image.save(out, fmt, **options)
    return write


def pil_frames(fmt, mode=None, **options):
    def write(png, pnm, out):
        image = Image.open(png)
        image.load()
        if mode is not None:
            image = image.convert(mode)
        second = image.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
        image.save(out, fmt, save_all=True, append_images=[second], **options)
    return write


def from_pnm(*argv):
    """A netpbm-style program reading the source PNM on stdin and writing to stdout."""
    def write(png, pnm, out):
        with open(pnm, "rb") as src, open(out, "wb") as dst:
            run(*argv, stdin=src, stdout=dst)
    return write


def piped(*stages):
    """Programs chained through pipes, the first reading the source PNM."""
    def write(png, pnm, out):
        with open(pnm, "rb") as src, open(out, "wb") as dst:
            procs, feed = [], src
            for i, argv in enumerate(stages):
                last = i == len(stages) - 1
                p = subprocess.Popen(argv, stdin=feed, stdout=dst if last else subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                if feed is not src:
                    feed.close()
                feed = p.stdout
                procs.append(p)
            for p in procs:
                _, err = p.communicate()
                if p.returncode != 0:
                    raise subprocess.CalledProcessError(p.returncode, p.args, stderr=err)
    return write


def tiffcp(*options):
    """tiffcp from an uncompressed TIFF of the source (written by Pillow)."""
    def write(png, pnm, out):
        plain = out.with_name(out.stem + "-plain.tif")
        image = Image.open(png)
        image.save(plain, "TIFF")
        run("tiffcp", *options, plain, out)
    return write


def cwebp(*options):
    def write(png, pnm, out):
        run("cwebp", "-quiet", *options, png, "-o", out)
    return write


def gif2rgb(png, pnm, out):
    """giflib's own converter: raw RGB in, GIF out (quantised to 256 colours)."""
    image = Image.open(png).convert("RGB")
    raw = out.with_suffix(".rgb")
    raw.write_bytes(image.tobytes())
    with open(out, "wb") as dst:  # -1: one file of RGB triplets; the GIF goes to stdout
        run("gif2rgb", "-1", "-s", image.width, image.height, raw, stdout=dst)


def gif_local_table(png, pnm, out):
    """A GIF whose first frame has its own colour table and the screen none: ImageMagick's GIF,
    taken apart and rebuilt by giflib's gifbuild with the table moved into the frame."""
    plain = out.with_name(out.stem + "-global.gif")
    run(CONVERT, png, "-colors", "200", f"GIF:{plain}")
    text = subprocess.run(["gifbuild", "-d", str(plain)], capture_output=True, text=True,
                          check=True).stdout
    table = re.search(r"^screen map\n(.*?^end\n)", text, re.S | re.M)
    text = text[:table.start()] + text[table.end():]
    text = re.sub(r"^(image top \d+\n)", lambda m: m.group(1) + "image map\n" + table.group(1),
                  text, count=1, flags=re.M)
    out.write_bytes(subprocess.run(["gifbuild"], input=text.encode(), capture_output=True,
                                   check=True).stdout)


def os2_bmp(mode):
    """An OS/2 2.x bitmap: Pillow's BMP with its 40-byte info header grown to the 64 bytes of
    OS/2's, the fields after the 40 left zero."""
    def write(png, pnm, out):
        pil("BMP", mode)(png, pnm, out)
        data = bytearray(out.read_bytes())
        data[14:54] = (64).to_bytes(4, "little") + data[18:54] + bytes(24)
        for at, grow in ((2, 24), (10, 24)):
            value = int.from_bytes(data[at:at + 4], "little") + grow
            data[at:at + 4] = value.to_bytes(4, "little")
        out.write_bytes(bytes(data))
    return write


def heif_enc(*options):
    def write(png, pnm, out):
        run("heif-enc", *options, "-o", out, png)
    return write


def cjxl(*options, source=None):
    """cjxl from the source PNG, or from the file `source` writes of it (a JPEG, an APNG)."""
    def write(png, pnm, out):
        if source is not None:
            made = out.with_name(out.stem + "-source")
            source(png, pnm, made)
            png = made
        run("cjxl", png, out, *options)
    return write


def opj_compress(*options):
    def write(png, pnm, out):
        run("opj_compress", "-i", png, "-o", out, *options)
    return write


def dng(png, pnm, out):
    """A DNG as a camera writes one: the source's colours sampled through an RGGB Bayer filter
    as 12-bit photosites, uncompressed, with a colour matrix of sRGB's primaries and the camera's
    white balance; the little-endian TIFF's first directory just after its header."""
    import struct
    rgb = np.array(Image.open(png).convert("RGB"), dtype=np.uint16) * 16
    height, width = rgb.shape[:2]
    y, x = np.mgrid[0:height, 0:width]
    channel = np.where(y % 2 == 0, np.where(x % 2 == 0, 0, 1), np.where(x % 2 == 0, 1, 2))
    sites = np.take_along_axis(rgb, channel[..., None], axis=2)[..., 0].astype("<u2").tobytes()

    def rationals(values):
        return b"".join(struct.pack("<ii", round(v * 10000), 10000) for v in values)

    xyz_to_camera = [3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570]
    entries = [  # tag, type, count, value bytes
        (254, 4, 1, struct.pack("<I", 0)), (256, 4, 1, struct.pack("<I", width)),
        (257, 4, 1, struct.pack("<I", height)), (258, 3, 1, struct.pack("<H", 16)),
        (259, 3, 1, struct.pack("<H", 1)), (262, 3, 1, struct.pack("<H", 32803)),
        (271, 2, 4, b"Hgm\0"), (272, 2, 12, b"Test Camera\0"), (273, 4, 1, None),
        (277, 3, 1, struct.pack("<H", 1)), (278, 4, 1, struct.pack("<I", height)),
        (279, 4, 1, struct.pack("<I", len(sites))), (284, 3, 1, struct.pack("<H", 1)),
        (33421, 3, 2, struct.pack("<HH", 2, 2)), (33422, 1, 4, bytes([0, 1, 1, 2])),
        (50706, 1, 4, bytes([1, 4, 0, 0])), (50708, 2, 16, b"Hgm Test Camera\0"),
        (50717, 4, 1, struct.pack("<I", 4095)), (50721, 10, 9, rationals(xyz_to_camera)),
        (50728, 5, 3, rationals([0.8, 1, 0.9])), (50778, 3, 1, struct.pack("<H", 21)),
    ]
    values_at = 8 + 2 + 12 * len(entries) + 4
    extra = sum(len(v) + len(v) % 2 for _, _, _, v in entries if v is not None and len(v) > 4)
    strip_at = values_at + extra
    directory, values = struct.pack("<H", len(entries)), b""
    for tag, kind, count, value in entries:
        if value is None:
            value = struct.pack("<I", strip_at)
        if len(value) <= 4:
            directory += struct.pack("<HHI", tag, kind, count) + value.ljust(4, b"\0")
        else:
            directory += struct.pack("<HHII", tag, kind, count, values_at + len(values))
            values += value + b"\0" * (len(value) % 2)
    out.write_bytes(b"II*\0" + struct.pack("<I", 8) + directory + b"\0" * 4 + values + sites)


PAM16 = ["pngtopam"]
# dcraw_emu (LibRaw's own) developing with the camera's white balance to a 16-bit PPM.
DCRAW_REF = ["sh", "-c", 't=$(mktemp -d) && cat > "$t/in.dng" && '
             'dcraw_emu -w -6 -Z "$t/out.ppm" "$t/in.dng" && cat "$t/out.ppm"; '
             's=$?; rm -rf "$t"; exit $s']
OPJ_REF = ["sh", "-c", 'opj_decompress -quiet -i "$0" -o "$1" >/dev/null']
OPJ_TOOLS = ["opj_compress", "opj_decompress"]
TIFF_REF = ["tifftopnm"]

ROWS = [
    # ImageMagick
    Row("magick", "rgb24", "bmp", "rgb", im("-type", "TrueColor", fmt="BMP3")),
    Row("magick", "palette8", "bmp", "rgb", im("-colors", "200", "-type", "Palette", fmt="BMP3")),
    Row("magick", "rle8", "bmp", "rgb",
        im("-colors", "200", "-type", "Palette", "-compress", "RLE", fmt="BMP3")),
    Row("magick", "rle8-grey", "bmp", "grey",
        im("-type", "Palette", "-compress", "RLE", fmt="BMP3")),
    Row("magick", "mono", "bmp", "mono", im("-type", "Bilevel", fmt="BMP3")),
    Row("magick", "rgba32", "bmp", "rgba", im(fmt="BMP")),
    # 5- and 6-bit levels widen by bit replication, as ImageMagick widens them (Pillow and
    # netpbm scale and truncate, one level lower at times).
    Row("magick", "rgb565", "bmp", "rgb", im("-define", "bmp:subtype=RGB565", fmt="BMP"),
        reference=[CONVERT, "bmp:-", "ppm:-"]),
    Row("magick", "palette", "png", "rgb", im(fmt="PNG8")),
    Row("magick", "grey", "png", "grey", im("-type", "Grayscale", fmt="PNG")),
    Row("magick", "grey16", "png", "grey", im("-type", "Grayscale", "-depth", "16", fmt="PNG"),
        reference=PAM16),
    Row("magick", "rgb", "png", "rgb", im(fmt="PNG24")),
    Row("magick", "rgba", "png", "rgba", im(fmt="PNG32")),
    Row("magick", "rgb16", "png", "rgb", im(fmt="PNG48"), reference=PAM16),
    Row("magick", "rgba16", "png", "rgba", im(fmt="PNG64"), reference=PAM16),
    Row("magick", "interlaced", "png", "rgb", im("-interlace", "PNG", fmt="PNG24")),
    Row("magick", "q90", "jpg", "rgb", im("-quality", "90", fmt="JPEG")),
    Row("magick", "grey", "jpg", "grey", im("-type", "Grayscale", fmt="JPEG")),
    Row("magick", "progressive", "jpg", "rgb", im("-interlace", "JPEG", fmt="JPEG")),
    Row("magick", "444", "jpg", "rgb", im("-sampling-factor", "1x1", fmt="JPEG")),
    Row("magick", "cmyk", "jpg", "rgb", im("-colorspace", "CMYK", fmt="JPEG"),
        reference=["jpegtopnm"], tolerance=1),
    Row("magick", "none", "tif", "rgb", im("-compress", "None", fmt="TIFF")),
    Row("magick", "lzw", "tif", "rgb", im("-compress", "LZW", fmt="TIFF")),
    Row("magick", "zip", "tif", "rgb", im("-compress", "Zip", fmt="TIFF")),
    Row("magick", "jpeg", "tif", "rgb", im("-compress", "JPEG", fmt="TIFF"),
        reference=TIFF_REF, tolerance=2),
    Row("magick", "palette", "tif", "rgb", im("-colors", "200", "-type", "Palette", fmt="TIFF")),
    Row("magick", "grey16", "tif", "grey", im("-type", "Grayscale", "-depth", "16", fmt="TIFF"),
        reference=TIFF_REF),
    Row("magick", "grey2", "tif", "grey", im("-depth", "2", fmt="TIFF"), reference=TIFF_REF),
    Row("magick", "grey4", "tif", "grey", im("-depth", "4", fmt="TIFF"), reference=TIFF_REF),
    Row("magick", "grey-alpha", "tif", "rgba", im("-colorspace", "gray", fmt="TIFF")),
    # Uncompressed YCbCr, which neither Pillow nor tifftopnm takes: libtiff's own RGBA reader is
    # the reference.
    Row("magick", "ycbcr", "tif", "rgb", im("-colorspace", "YCbCr", "-compress", "None",
                                            fmt="TIFF"),
        convert_for_pillow=["tiff2rgba"], needs=["tiff2rgba"]),
    Row("magick", "rgba", "tif", "rgba", im(fmt="TIFF")),
    Row("magick", "cmyk", "tif", "rgb", im("-colorspace", "CMYK", fmt="TIFF"),
        reference=TIFF_REF, tolerance=1),
    Row("magick", "tiled", "tif", "rgb", im("-define", "tiff:tile-geometry=16x16", fmt="TIFF")),
    Row("magick", "pages", "tif", "rgb", im_frames(fmt="TIFF"), truncates=False),
    Row("magick", "lossy", "webp", "rgb", im("-quality", "80", fmt="WEBP")),
    Row("magick", "lossless", "webp", "rgb", im("-define", "webp:lossless=true", fmt="WEBP")),
    Row("magick", "alpha", "webp", "rgba", im("-define", "webp:lossless=true", fmt="WEBP")),
    Row("magick", "plain", "gif", "rgb", im(fmt="GIF")),
    Row("magick", "interlaced", "gif", "rgb", im("-interlace", "GIF", fmt="GIF")),
    Row("magick", "transparent", "gif", "binary-alpha", im(fmt="GIF")),
    Row("magick", "animated", "gif", "rgb", im_frames(fmt="GIF"), truncates=False),
    Row("magick", "p1", "pbm", "mono", im("-compress", "none", fmt="PBM")),
    Row("magick", "p2", "pgm", "grey", im("-compress", "none", fmt="PGM")),
    Row("magick", "p3", "ppm", "rgb", im("-compress", "none", fmt="PPM")),
    Row("magick", "p4", "pbm", "mono", im(fmt="PBM")),
    Row("magick", "p5", "pgm", "grey", im(fmt="PGM")),
    Row("magick", "p6", "ppm", "rgb", im(fmt="PPM")),
    Row("magick", "p6-16", "ppm", "rgb", im("-depth", "16", fmt="PPM"), reference=["pamtopnm"]),
    Row("magick", "p7-rgba", "pam", "rgba", im(fmt="PAM"), reference=["pamtopnm", "-assume"]),
    # Pillow
    Row("pillow", "rgb", "bmp", "rgb", pil("BMP")),
    Row("pillow", "palette", "bmp", "rgb", pil("BMP", "P")),
    Row("pillow", "grey", "bmp", "grey", pil("BMP")),
    Row("pillow", "mono", "bmp", "mono", pil("BMP")),
    Row("pillow", "os2-rgb", "bmp", "rgb", os2_bmp(None)),
    Row("pillow", "os2-palette", "bmp", "rgb", os2_bmp("P")),
    Row("pillow", "palette", "png", "rgb", pil("PNG", "P")),
    Row("pillow", "grey", "png", "grey", pil("PNG")),
    Row("pillow", "grey-alpha", "png", "rgba", pil("PNG", "LA")),
    Row("pillow", "rgb", "png", "rgb", pil("PNG")),
    Row("pillow", "rgba", "png", "rgba", pil("PNG", optimize=True)),
    Row("pillow", "mono", "png", "mono", pil("PNG")),
    # Animated PNG: the default picture, the animation's first frame
    Row("pillow", "apng", "png", "rgb", pil_frames("PNG")),
    Row("pillow", "apng-rgba", "png", "rgba", pil_frames("PNG")),
    Row("pillow", "q90", "jpg", "rgb", pil("JPEG", quality=90)),
    Row("pillow", "progressive", "jpg", "rgb", pil("JPEG", quality=75, progressive=True)),
    Row("pillow", "grey", "jpg", "grey", pil("JPEG")),
    Row("pillow", "cmyk", "jpg", "rgb", pil("JPEG", "CMYK"), reference=["jpegtopnm"],
        tolerance=1),
    Row("pillow", "raw", "tif", "rgb", pil("TIFF")),
    Row("pillow", "lzw", "tif", "rgb", pil("TIFF", compression="tiff_lzw")),
    Row("pillow", "deflate", "tif", "rgb", pil("TIFF", compression="tiff_adobe_deflate")),
    Row("pillow", "packbits", "tif", "rgb", pil("TIFF", compression="packbits")),
    Row("pillow", "jpeg", "tif", "rgb", pil("TIFF", compression="jpeg"), reference=TIFF_REF,
        tolerance=2),
    Row("pillow", "palette", "tif", "rgb", pil("TIFF", "P")),
    Row("pillow", "grey", "tif", "grey", pil("TIFF")),
    Row("pillow", "mono", "tif", "mono", pil("TIFF")),
    Row("pillow", "group4", "tif", "mono", pil("TIFF", compression="group4")),
    Row("pillow", "rgba", "tif", "rgba", pil("TIFF")),
    Row("pillow", "cmyk", "tif", "rgb", pil("TIFF", "CMYK"), reference=TIFF_REF, tolerance=1),
    Row("pillow", "pages", "tif", "rgb", pil_frames("TIFF"), truncates=False),
    Row("pillow", "lossy", "webp", "rgb", pil("WEBP", quality=80)),
    Row("pillow", "lossless", "webp", "rgb", pil("WEBP", lossless=True)),
    Row("pillow", "alpha", "webp", "rgba", pil("WEBP", quality=80)),
    Row("pillow", "animated", "webp", "rgb", pil_frames("WEBP", lossless=True), truncates=False),
    Row("pillow", "palette", "gif", "rgb", pil("GIF")),
    Row("pillow", "transparent", "gif", "binary-alpha", pil("GIF")),
    Row("pillow", "animated", "gif", "rgb", pil_frames("GIF"), truncates=False),
    Row("pillow", "p4", "pbm", "mono", pil("PPM")),
    Row("pillow", "p5", "pgm", "grey", pil("PPM")),
    Row("pillow", "p6", "ppm", "rgb", pil("PPM")),
    # libtiff's own tools
    Row("tiffcp", "none", "tif", "rgb", tiffcp("-c", "none"), needs=["tiffcp"]),
    Row("tiffcp", "lzw", "tif", "rgb", tiffcp("-c", "lzw"), needs=["tiffcp"]),
    Row("tiffcp", "zip", "tif", "rgb", tiffcp("-c", "zip"), needs=["tiffcp"]),
    Row("tiffcp", "packbits", "tif", "rgb", tiffcp("-c", "packbits"), needs=["tiffcp"]),
    # tiffcp's JPEG is YCbCr, which tifftopnm does not take: Pillow is the reference.
    Row("tiffcp", "jpeg", "tif", "rgb", tiffcp("-c", "jpeg"), tolerance=2, needs=["tiffcp"]),
    Row("tiffcp", "tiles", "tif", "rgb", tiffcp("-t", "-w", "16", "-l", "16"), needs=["tiffcp"]),
    Row("tiffcp", "separate", "tif", "rgb", tiffcp("-p", "separate"), needs=["tiffcp"]),
    Row("tiffcp", "strips1", "tif", "rgb", tiffcp("-r", "1"), needs=["tiffcp"]),
    # libwebp's own tools
    Row("cwebp", "lossy", "webp", "rgb", cwebp("-q", "80"), needs=["cwebp"]),
    Row("cwebp", "lossless", "webp", "rgb", cwebp("-lossless"), needs=["cwebp"]),
    Row("cwebp", "alpha", "webp", "rgba", cwebp("-q", "80", "-alpha_q", "100"), needs=["cwebp"]),
    # giflib's own tool
    Row("giflib", "quantised", "gif", "rgb", gif2rgb, needs=["gif2rgb"]),
    Row("giflib", "local-table", "gif", "rgb", gif_local_table, needs=["gifbuild"]),
    # netpbm
    Row("netpbm", "plain-ppm", "ppm", "rgb", from_pnm("pnmtoplainpnm"), needs=["pnmtoplainpnm"]),
    Row("netpbm", "plain-pgm", "pgm", "grey", from_pnm("pnmtoplainpnm"),
        needs=["pnmtoplainpnm"]),
    Row("netpbm", "ppm-16", "ppm", "rgb", from_pnm("pamdepth", "65535"), reference=["pamtopnm"],
        needs=["pamdepth"]),
    Row("netpbm", "ppm-1000", "ppm", "rgb", from_pnm("pamdepth", "1000"),
        reference=["pamtopnm"], needs=["pamdepth"]),
    Row("netpbm", "pam", "pam", "rgb", from_pnm("pamtopam"), reference=["pamtopnm"],
        needs=["pamtopam"]),
    Row("netpbm", "bmp8", "bmp", "rgb",
        piped(["pnmquant", "200"], ["ppmtobmp", "-bpp", "8"]), needs=["pnmquant", "ppmtobmp"]),
    Row("netpbm", "bmp24", "bmp", "rgb", from_pnm("ppmtobmp", "-bpp", "24"),
        needs=["ppmtobmp"]),
    Row("netpbm", "png", "png", "rgb", from_pnm("pnmtopng"), needs=["pnmtopng"]),
    Row("netpbm", "tiff-lzw", "tif", "rgb", from_pnm("pnmtotiff", "-lzw"),
        needs=["pnmtotiff"]),
    Row("netpbm", "gif", "gif", "rgb", piped(["pnmquant", "256"], ["ppmtogif"]),
        needs=["pnmquant", "ppmtogif"]),
    Row("netpbm", "jpeg", "jpg", "rgb", from_pnm("pnmtojpeg", "--quality=90"),
        needs=["pnmtojpeg"]),
    # libjxl's own tools; djxl's decode is the reference
    Row("cjxl", "lossless", "jxl", "rgb", cjxl("-d", "0"), convert_for_pillow=["djxl"],
        convert_ext=".png", needs=["cjxl", "djxl"]),
    Row("cjxl", "lossless-alpha", "jxl", "rgba", cjxl("-d", "0"), convert_for_pillow=["djxl"],
        convert_ext=".png", needs=["cjxl", "djxl"]),
    Row("cjxl", "lossless-grey", "jxl", "grey", cjxl("-d", "0"), convert_for_pillow=["djxl"],
        convert_ext=".png", needs=["cjxl", "djxl"]),
    Row("cjxl", "lossy", "jxl", "rgb", cjxl("-d", "1"), convert_for_pillow=["djxl"],
        convert_ext=".png", needs=["cjxl", "djxl"]),
    Row("cjxl", "lossy-alpha", "jxl", "rgba", cjxl("-d", "1.5"), convert_for_pillow=["djxl"],
        convert_ext=".png", needs=["cjxl", "djxl"]),
    Row("cjxl", "container", "jxl", "rgb", cjxl("-d", "0", "--container=1"),
        convert_for_pillow=["djxl"], convert_ext=".png", needs=["cjxl", "djxl"]),
    # A JPEG recompressed losslessly (its coefficients kept), and an animation: its first frame.
    Row("cjxl", "from-jpeg", "jxl", "rgb", cjxl(source=pil("JPEG", quality=90)),
        convert_for_pillow=["djxl"], convert_ext=".png", needs=["cjxl", "djxl"]),
    Row("cjxl", "animated", "jxl", "rgb", cjxl("-d", "0", source=pil_frames("PNG")),
        convert_for_pillow=["djxl"], convert_ext=".png", truncates=False,
        needs=["cjxl", "djxl"]),
    # openjpeg's own tools; opj_decompress's decode is the reference
    Row("opj", "lossless", "jp2", "rgb", opj_compress(), convert_for_pillow=OPJ_REF,
        convert_ext=".png", needs=OPJ_TOOLS),
    Row("opj", "codestream", "j2k", "rgb", opj_compress(), convert_for_pillow=OPJ_REF,
        convert_ext=".png", needs=OPJ_TOOLS),
    Row("opj", "alpha", "jp2", "rgba", opj_compress(), convert_for_pillow=OPJ_REF,
        convert_ext=".png", needs=OPJ_TOOLS),
    Row("opj", "grey", "jp2", "grey", opj_compress(), convert_for_pillow=OPJ_REF,
        convert_ext=".png", needs=OPJ_TOOLS),
    Row("opj", "lossy", "jp2", "rgb", opj_compress("-r", "20"), convert_for_pillow=OPJ_REF,
        convert_ext=".png", needs=OPJ_TOOLS),
    Row("opj", "irreversible-tiled", "j2k", "rgb", opj_compress("-I", "-t", "16,16", "-n", "3"),
        convert_for_pillow=OPJ_REF, convert_ext=".png", needs=OPJ_TOOLS),
    Row("magick", "jp2", "jp2", "rgb", im(fmt="JP2")),
    # LibRaw's own developer
    Row("dng", "bayer-12", "dng", "rgb", dng, reference=DCRAW_REF, needs=["dcraw_emu"]),
    # libheif's own encoder
    Row("heif-enc", "heic", "heic", "rgb", heif_enc("-q", "90"), tolerance=4,
        reference=None, needs=["heif-enc"]),
    Row("heif-enc", "avif", "avif", "rgb", heif_enc("-A", "-q", "90"), tolerance=4,
        reference=None, needs=["heif-enc"]),
    Row("heif-enc", "heic-alpha", "heic", "rgba", heif_enc("-q", "90"), tolerance=4,
        needs=["heif-enc"]),
    Row("heif-enc", "avif-alpha", "avif", "rgba", heif_enc("-A", "-q", "90"), tolerance=4,
        needs=["heif-enc"]),
    Row("heif-enc", "avif-444", "avif", "rgb", heif_enc("-A", "-q", "90", "-p", "chroma=444"),
        tolerance=4, needs=["heif-enc"]),
]


def decode_ours(path):
    """The toolkit's decode of `path` as (RGB array, facts dict), or raise with its reason."""
    tool = os.environ.get("DECODE_DUMP")
    if not tool:
        pytest.skip("DECODE_DUMP names no decode_dump program")
    done = subprocess.run([tool, str(path)], capture_output=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError(done.stderr.decode(errors="replace").strip())
    samples, maxval, comments = pictures.parse_pnm(done.stdout)
    facts = dict(item.split("=", 1) for item in comments[0].split()) if comments else {}
    return pictures.to_rgb8(samples, maxval), facts


def decode_reference(row, path):
    if row.reference is not None:
        with open(path, "rb") as src:
            done = subprocess.run(list(row.reference), stdin=src, capture_output=True,
                                  timeout=60, check=True)
        samples, maxval, _ = pictures.parse_pnm(done.stdout)
        return pictures.to_rgb8(samples, maxval)
    if row.ext in ("heic", "avif"):
        png = path.with_suffix(".ref.png")
        run("heif-convert", path, png)
        path = png
    if row.convert_for_pillow is not None:
        converted = path.with_suffix(".ref" + (row.convert_ext or path.suffix))
        run(*row.convert_for_pillow, path, converted)
        path = converted
    image = Image.open(path)
    image.seek(0)
    if image.mode in ("I;16", "I;16B", "I"):
        return pictures.to_rgb8(np.array(image, dtype=np.uint32)[..., None], 65535)
    if image.mode in ("RGBA", "LA", "PA"):
        image = image.convert("RGBA")
        return np.array(image)[..., :3]
    return np.array(image.convert("RGB"))


@pytest.mark.parametrize("row", [row.param for row in ROWS])
def test_decodes_as_the_reference_does(row, tmp_path):
    for program in row.needs:
        if shutil.which(program) is None:
            pytest.skip(f"{program} is not installed")
    png, pnm = pictures.save_source(row.source, tmp_path)
    out = tmp_path / f"picture.{row.ext}"
    row.write(png, pnm, out)

    try:
        ours, facts = decode_ours(out)
    except RuntimeError as refusal:
        if "cannot be read yet" in str(refusal):
            pytest.xfail(str(refusal))
        raise
    expected = decode_reference(row, out)
    assert ours.shape == expected.shape
    difference = int(np.abs(ours.astype(np.int16) - expected.astype(np.int16)).max())
    assert difference <= row.tolerance, f"pixels differ by up to {difference} ({facts})"

    if row.truncates:
        data = out.read_bytes()
        for share in (0.5, 0.85):
            cut = tmp_path / f"cut-{int(share * 100)}.{row.ext}"
            cut.write_bytes(data[: int(len(data) * share)])
            with pytest.raises(RuntimeError):
                decode_ours(cut)


@pytest.mark.parametrize("row", [row.param for row in ROWS])
def test_streamed_analysis_equals_the_whole_bitmaps(row, tmp_path):
    """Counts, distinct colours and top colours made band by band equal the unit's methods on
    the whole decoded bitmap, for every writer's variant (palettes, grey, 16-bit, alpha,
    interlacing, bottom-up and top-down rows, compressed BMPs)."""
    tool = os.environ.get("ANALYSIS_CHECK")
    if not tool:
        pytest.skip("ANALYSIS_CHECK names no analysis_check program")
    for program in row.needs:
        if shutil.which(program) is None:
            pytest.skip(f"{program} is not installed")
    png, pnm = pictures.save_source(row.source, tmp_path)
    out = tmp_path / f"picture.{row.ext}"
    row.write(png, pnm, out)
    done = subprocess.run([tool, str(out)], capture_output=True, timeout=60)
    if done.returncode == 2 and b"cannot be read yet" in done.stderr:
        pytest.xfail(done.stderr.decode(errors="replace").strip())
    assert done.returncode == 0, (done.stdout + done.stderr).decode(errors="replace")
