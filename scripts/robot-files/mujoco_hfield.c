/* MuJoCo's side of make_hfield_references.py: reads an MJCF file and, at the file's pose, prints its height
   fields as compiled (hfield_data with its size), each hfield geom's world pose with where rays cast down its
   z axis meet the surface (at every node, nudged into the field by 1e-12 of a cell so that a border node is
   met, and at the centre of each cell's two triangles), and every contact of the geoms.

     HF <id> <nrow> <ncol> <size 4> <data nrow*ncol, row after row>
     G <geom> <hfield id> <xpos 3> <xmat 9, row after row>
     N <geom> <r> <c> <world point 3>       a ray's hit at node (r, c), or no point where it missed
     T <geom> <r> <c> <k> <world point 3>   a ray's hit at the centre of triangle k of cell (r, c), as above
     C <geom1> <geom2> <dist> <pos 3> <normal 3> */
#include <mujoco/mujoco.h>
#include <stdio.h>

static void numbers(const mjtNum* x, int n) {
  for (int i = 0; i < n; ++i) printf(" %.17g", x[i]);
}

/* Casts a ray down the geom's z axis through the point (x, y) of its frame; prints the hit in the world. */
static void ray(const mjModel* m, mjData* d, int g, mjtNum x, mjtNum y) {
  const mjtNum* R = d->geom_xmat + 9 * g;
  const mjtNum top = 2 * m->hfield_size[4 * m->geom_dataid[g] + 2] + 1;
  mjtNum local[3] = {x, y, top}, start[3], down[3] = {-R[2], -R[5], -R[8]};
  mju_rotVecMat(start, local, R);
  for (int k = 0; k < 3; ++k) start[k] += d->geom_xpos[3 * g + k];
  int hit = -1;
  const mjtNum t = mj_ray(m, d, start, down, NULL, 1, -1, &hit);
  if (hit != g) return;
  for (int k = 0; k < 3; ++k) printf(" %.17g", start[k] + t * down[k]);
}

int main(int argc, char** argv) {
  char err[1000] = "";
  mjModel* m = mj_loadXML(argv[1], NULL, err, sizeof err);
  if (!m) { printf("ERROR %s\n", err); return 1; }
  mjData* d = mj_makeData(m);
  mj_forward(m, d);
  for (int h = 0; h < m->nhfield; ++h) {
    const int nrow = m->hfield_nrow[h], ncol = m->hfield_ncol[h];
    printf("HF %d %d %d", h, nrow, ncol);
    numbers(m->hfield_size + 4 * h, 4);
    for (int k = 0; k < nrow * ncol; ++k) printf(" %.9g", m->hfield_data[m->hfield_adr[h] + k]);
    printf("\n");
  }
  for (int g = 0; g < m->ngeom; ++g) {
    if (m->geom_type[g] != mjGEOM_HFIELD) continue;
    const int h = m->geom_dataid[g], nrow = m->hfield_nrow[h], ncol = m->hfield_ncol[h];
    const mjtNum* size = m->hfield_size + 4 * h;
    printf("G %d %d", g, h), numbers(d->geom_xpos + 3 * g, 3), numbers(d->geom_xmat + 9 * g, 9), printf("\n");
    if (nrow < 2 || ncol < 2) continue;
    const mjtNum dx = 2 * size[0] / (ncol - 1), dy = 2 * size[1] / (nrow - 1);
    for (int r = 0; r < nrow; ++r)
      for (int c = 0; c < ncol; ++c) {
        const mjtNum x = c * dx - size[0], y = r * dy - size[1];
        const mjtNum ex = c == 0 ? 1e-12 * dx : c == ncol - 1 ? -1e-12 * dx : 0;
        const mjtNum ey = r == 0 ? 1e-12 * dy : r == nrow - 1 ? -1e-12 * dy : 0;
        printf("N %d %d %d", g, r, c), ray(m, d, g, x + ex, y + ey), printf("\n");
      }
    /* The two triangles of a cell, as the centres of (r,c) (r,c+1) (r+1,c+1) and (r,c) (r+1,c+1) (r+1,c). */
    for (int r = 0; r + 1 < nrow; ++r)
      for (int c = 0; c + 1 < ncol; ++c) {
        const mjtNum x = c * dx - size[0], y = r * dy - size[1];
        printf("T %d %d %d 0", g, r, c), ray(m, d, g, x + 2 * dx / 3, y + dy / 3), printf("\n");
        printf("T %d %d %d 1", g, r, c), ray(m, d, g, x + dx / 3, y + 2 * dy / 3), printf("\n");
      }
  }
  for (int i = 0; i < d->ncon; ++i) {
    const mjContact* c = d->contact + i;
    printf("C %d %d %.17g", c->geom1, c->geom2, c->dist), numbers(c->pos, 3), numbers(c->frame, 3), printf("\n");
  }
  return 0;
}
