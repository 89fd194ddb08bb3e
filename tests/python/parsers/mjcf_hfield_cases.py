"""MJCF documents with height fields that the tests hold against MuJoCo 2.2.2, whose answers
scripts/robot-files/make_hfield_references.py stores in data/mjcf-mujoco-hfield.json. Each case is the files of
one folder (text or bytes, "robot.xml" the document); the elevation files are written here: MuJoCo's binary
format and PNG images of every colour type, made by the small writer below."""
import struct
import zlib

import numpy as np

MAIN = "robot.xml"


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def _packed(values, depth):
    """One row of samples of `depth` bits, packed from the high bits of each byte as PNG packs them."""
    if depth == 16:
        return b"".join(struct.pack(">H", int(v)) for v in values)
    if depth == 8:
        return bytes(int(v) for v in values)
    out, bits, count = bytearray(), 0, 0
    for v in values:
        bits, count = (bits << depth) | int(v), count + depth
        if count == 8:
            out.append(bits)
            bits, count = 0, 0
    if count:
        out.append(bits << (8 - count))
    return bytes(out)


# The seven passes of Adam7 interlacing: first column, first row, column step, row step.
_ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(pixels, depth=8, colour=0, palette=None, transparency=None, interlace=False, end=True):
    """A PNG of `pixels` (rows of samples: ints for grey and palette indices, tuples for the other colour
    types), its top row first, with the tRNS chunk `transparency` (bytes) if given; `end` False leaves out the
    closing chunk."""
    pixels = np.asarray(pixels)
    height, width = pixels.shape[:2]
    flat = pixels.reshape(height, width, -1)

    def scanlines(image):
        return b"".join(b"\0" + _packed(row.reshape(-1), depth) for row in image)

    if interlace:
        raw = b"".join(scanlines(flat[y0::dy, x0::dx]) for x0, y0, dx, dy in _ADAM7
                       if x0 < width and y0 < height)
    else:
        raw = scanlines(flat)
    out = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                                              1 if interlace else 0))
    if palette is not None:
        out += _chunk(b"PLTE", bytes(int(v) for rgb in palette for v in rgb))
    if transparency is not None:
        out += _chunk(b"tRNS", transparency)
    out += _chunk(b"IDAT", zlib.compress(raw))
    return out + (_chunk(b"IEND", b"") if end else b"")


def binary(rows):
    """MuJoCo's binary height-field file: int32 nrow, int32 ncol, then the float32 elevations row after row."""
    rows = np.asarray(rows, dtype="<f4")
    return struct.pack("<ii", *rows.shape) + rows.tobytes()


def document(asset, worldbody, extra=""):
    """The MJCF document of one height field. MuJoCo's contacts of a ball and a height field come from its
    convex solver (MPR): asked for 1e-15, their normals come within 1e-7 of the exact ones."""
    return (f'<mujoco model="terrain">\n  <compiler angle="degree"{extra}/>\n'
            '  <option mpr_tolerance="1e-15" mpr_iterations="1000"/>\n'
            f"  <asset>\n    {asset}\n  </asset>\n  <worldbody>\n    {worldbody}\n  </worldbody>\n</mujoco>\n")


def with_spheres(text, spheres):
    """`text` with one ball on a free body per sphere (world centre and radius), named ball<k>."""
    bodies = "".join(f'\n    <body name="b{k}" pos="{x!r} {y!r} {z!r}"><freejoint/>'
                     f'<geom name="ball{k}" type="sphere" size="{radius!r}"/></body>'
                     for k, ((x, y, z), radius) in enumerate(spheres))
    return text.replace("\n  </worldbody>", bodies + "\n  </worldbody>")


_rng = np.random.default_rng(2022)
_grey = _rng.integers(0, 256, (9, 12))
_rough = (_rng.standard_normal((6, 7)) * 40 + 300).astype(np.float32)
_GEOM = '<geom name="terrain" type="hfield" hfield="terrain"/>'

# name: the files of the case, and whether the reference rests balls on its field.
CASES = {
    # nrow × ncol zero heights, the geom turned and moved in the world body.
    "zeros": ({MAIN: document('<hfield name="terrain" nrow="4" ncol="5" size="1 2 0.5 0.1"/>',
                              '<geom name="terrain" type="hfield" hfield="terrain" pos="0.5 -1 0.2" '
                              'euler="10 -20 30"/>')}, True),
    # MuJoCo's binary format, in a static body turned and moved, the geom turned and moved in it.
    "binary": ({MAIN: document('<hfield name="terrain" file="rough.bin" size="1.5 0.8 0.6 0.2"/>',
                               '<body name="ground" pos="0.3 0.2 -0.1" quat="0.9 0.1 -0.2 0.3">'
                               '<geom name="terrain" type="hfield" hfield="terrain" pos="-0.2 0.1 0.05" '
                               'axisangle="1 1 0 25"/></body>'),
                "rough.bin": binary(_rough)}, True),
    # 8-bit grey, from the mesh folder, unnamed: named after the file.
    "grey8": ({MAIN: document('<hfield file="hills.png" size="2 1.5 0.4 0.3"/>',
                              '<geom name="terrain" type="hfield" hfield="hills" pos="0 0 -0.3" euler="0 0 90"/>',
                              ' meshdir="assets"'),
               "assets/hills.png": png(_grey)}, True),
    "grey16": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 0.5"/>', _GEOM),
                "t.png": png(_rng.integers(0, 65536, (5, 6)), depth=16)}, False),
    "grey2": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 0.5"/>', _GEOM),
               "t.png": png(_rng.integers(0, 4, (4, 7)), depth=2)}, False),
    "rgb": ({MAIN: document('<hfield name="terrain" file="t.PNG" size="1 1 1 0.5"/>', _GEOM),
             "t.PNG": png(_rng.integers(0, 256, (5, 6, 3)), colour=2)}, False),
    "rgba16": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 0.5"/>', _GEOM),
                "t.png": png(_rng.integers(0, 65536, (4, 5, 4)), depth=16, colour=6)}, False),
    "grey-alpha": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 0.5"/>', _GEOM),
                    "t.png": png(_rng.integers(0, 256, (4, 5, 2)), colour=4)}, False),
    "palette": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 0.5"/>', _GEOM),
                 "t.png": png(_rng.integers(0, 4, (4, 5)), colour=3,
                              palette=[(10, 200, 30), (250, 0, 0), (90, 90, 90), (0, 0, 255)],
                              transparency=bytes([0, 128, 255]))}, False),
    "grey-transparent": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 0.5"/>', _GEOM),
                          "t.png": png(_rng.integers(0, 256, (4, 5)), transparency=struct.pack(">H", 100))}, False),
    "interlaced": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 0.5"/>', _GEOM),
                    "t.png": png(_rng.integers(0, 256, (11, 10)), interlace=True)}, False),
    "flat": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 0.5"/>', _GEOM),
              "t.bin": binary(np.full((3, 4), 7.0))}, False),
    "tiny-range": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 0.5"/>', _GEOM),
                    "t.bin": binary([[0, 1e-20], [0, 1e-20]])}, False),
}

_ZEROS = '<hfield name="terrain" nrow="3" ncol="3" size="1 1 1 0.5"/>'
_BIN = binary(_rough)
# name: the files, and what the refusal names beyond the MJCF file and the element (the elevation file).
REFUSALS = {
    "no size": ({MAIN: document('<hfield name="terrain" nrow="3" ncol="3"/>', _GEOM)}, None),
    "three sizes": ({MAIN: document('<hfield name="terrain" nrow="3" ncol="3" size="1 1 1"/>', _GEOM)}, None),
    "zero base": ({MAIN: document('<hfield name="terrain" nrow="3" ncol="3" size="1 1 1 0"/>', _GEOM)}, None),
    "negative radius": ({MAIN: document('<hfield name="terrain" nrow="3" ncol="3" size="1 -1 1 1"/>', _GEOM)},
                        None),
    "file and nrow": ({MAIN: document('<hfield name="terrain" file="t.bin" nrow="6" ncol="7" size="1 1 1 1"/>',
                                      _GEOM), "t.bin": _BIN}, None),
    "nothing": ({MAIN: document('<hfield name="terrain" nrow="3" size="1 1 1 1"/>', _GEOM)}, None),
    "missing file": ({MAIN: document('<hfield name="terrain" file="nope.png" size="1 1 1 1"/>', _GEOM)}, None),
    "short binary": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 1"/>', _GEOM),
                      "t.bin": _BIN[:-4]}, "t.bin"),
    "long binary": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 1"/>', _GEOM),
                     "t.bin": _BIN + b"\0\0\0\0"}, "t.bin"),
    "negative header": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 1"/>', _GEOM),
                         "t.bin": struct.pack("<ii", -6, -7) + _BIN[8:]}, "t.bin"),
    "no header": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 1"/>', _GEOM),
                   "t.bin": b"\6\0\0"}, "t.bin"),
    "not a png": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 1"/>', _GEOM),
                   "t.png": _BIN}, "t.png"),
    "truncated png": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 1"/>', _GEOM),
                       "t.png": png(_grey)[:60]}, "t.png"),
    "corrupt png": ({MAIN: document('<hfield name="terrain" file="t.png" size="1 1 1 1"/>', _GEOM),
                     "t.png": png(_grey)[:40] + b"\xff" + png(_grey)[41:]}, "t.png"),
    "twice": ({MAIN: document(_ZEROS + _ZEROS, _GEOM)}, None),
}

# Fields that MuJoCo 2.2.2 loads and the reader refuses, with why: a one-row field, whose grid step MuJoCo
# divides by zero, and elevations that are not finite, which MuJoCo scales into NaN heights.
UNSOUND = {
    "one row": ({MAIN: document('<hfield name="terrain" nrow="1" ncol="3" size="1 1 1 1"/>', _GEOM)}, None),
    "one row in file": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 1"/>', _GEOM),
                         "t.bin": binary([[0, 1, 2]])}, "t.bin"),
    "nan in file": ({MAIN: document('<hfield name="terrain" file="t.bin" size="1 1 1 1"/>', _GEOM),
                     "t.bin": binary([[0, np.nan], [2, 3]])}, "t.bin"),
}
