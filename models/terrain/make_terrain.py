"""Writes hills.png, a 33 x 25 grey image of two hills and a hollow, and terrain.xml: a four-footed body on
the field of that image (6 m x 4 m, up to 0.5 m high), standing where its front feet rest on the slope of the
first hill and its hind feet hang above the hollow. Run it again after a change."""
import pathlib
import sys

import numpy as np

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tests" / "python" / "parsers"))
from mjcf_hfield_cases import png  # noqa: E402

ROWS, COLS = 25, 33
RADII, ELEVATION, BASE = (3.0, 2.0), 0.5, 0.2

# Elevations at the nodes, MuJoCo's row r at y = -2 + r / 6 (the image's top row at +y), column c at x.
x = np.linspace(-RADII[0], RADII[0], COLS)
y = np.linspace(-RADII[1], RADII[1], ROWS)
X, Y = np.meshgrid(x, y)
hills = (np.exp(-((X - 1.2) ** 2 + (Y - 0.5) ** 2)) + 0.7 * np.exp(-((X + 1.5) ** 2 + (Y + 1) ** 2) / 0.5)
         - 0.3 * np.exp(-(X ** 2 + (Y + 1.2) ** 2) / 0.3))
grey = np.round(255 * (hills - hills.min()) / (hills.max() - hills.min())).astype(int)
(HERE / "hills.png").write_bytes(png(grey[::-1]))


def height(px, py):
    """The field's height under (px, py), over the triangle of MuJoCo's cell that holds it."""
    fx, fy = (px + RADII[0]) / (2 * RADII[0]) * (COLS - 1), (py + RADII[1]) / (2 * RADII[1]) * (ROWS - 1)
    c, r = int(fx), int(fy)
    u, v = fx - c, fy - r
    z = grey / 255 * ELEVATION
    if u >= v:  # below the diagonal from node (r, c) to node (r + 1, c + 1)
        return z[r, c] + u * (z[r, c + 1] - z[r, c]) + v * (z[r + 1, c + 1] - z[r, c + 1])
    return z[r, c] + v * (z[r + 1, c] - z[r, c]) + u * (z[r + 1, c + 1] - z[r + 1, c])


TRUNK, FOOT, LEG = np.array([0.4, -0.2]), 0.05, 0.3
feet = {"front_left": (0.3, 0.2), "front_right": (0.3, -0.2), "hind_left": (-0.3, 0.2), "hind_right": (-0.3, -0.2)}
# The trunk as high as lets its front feet sink 1 cm into the slope.
z = max(height(*(TRUNK + offset)) for name, offset in feet.items() if name.startswith("front")) + FOOT + LEG - 0.01
legs = "".join(f'\n      <geom name="{name}" type="sphere" size="{FOOT}" pos="{dx} {dy} {-LEG}"/>'
               for name, (dx, dy) in feet.items())
(HERE / "terrain.xml").write_text(f"""<!-- A four-footed body on a height field of a PNG (written by make_terrain.py). -->
<mujoco model="terrain">
  <asset>
    <hfield name="hills" file="hills.png" size="{RADII[0]} {RADII[1]} {ELEVATION} {BASE}"/>
  </asset>
  <worldbody>
    <geom name="terrain" type="hfield" hfield="hills"/>
    <body name="trunk" pos="{TRUNK[0]} {TRUNK[1]} {z:.4f}">
      <freejoint name="free"/>
      <geom name="body" type="box" size="0.35 0.25 0.05"/>{legs}
    </body>
  </worldbody>
</mujoco>
""")
