/* MuJoCo's side of compare_mujoco.py and make_mjcf_references.py: reads an MJCF file, prints its joints, its
   bodies (mass, pose in the parent, centre of mass, principal inertia), its geoms (type, size, pose in the body,
   the vertices of a mesh geom in the body frame), its equalities (data as compiled) and qpos0, then for every line
   "qpos... qvel..." on stdin prints three lines: the full mass matrix, the bias forces and the residuals of
   the equality constraints. */
#include <mujoco/mujoco.h>
#include <stdio.h>
#include <stdlib.h>

static void numbers(const mjtNum* x, int n) {
  for (int i = 0; i < n; ++i) printf(" %.17g", x[i]);
}

/* The name of an object, "?" when it has none, each space written %20 so that a line splits on spaces. */
static const char* name(const mjModel* m, int type, int id) {
  static char out[4][1024];
  static int next = 0;
  const char* n = mj_id2name(m, type, id);
  if (!n || !*n) return "?";
  char* o = out[next++ % 4];
  int k = 0;
  for (; *n && k < 1000; ++n)
    if (*n == ' ') o[k++] = '%', o[k++] = '2', o[k++] = '0';
    else o[k++] = *n;
  o[k] = 0;
  return o;
}

int main(int argc, char** argv) {
  char err[1000] = "";
  mjModel* m = mj_loadXML(argv[1], NULL, err, sizeof err);
  if (!m) { printf("ERROR %s\n", err); return 1; }
  mjData* d = mj_makeData(m);
  printf("NQ %d NV %d NJ %d NB %d NEQ %d\n", m->nq, m->nv, m->njnt, m->nbody, m->neq);
  for (int j = 0; j < m->njnt; ++j)
    printf("J %s %d %d %d %g\n", name(m, mjOBJ_JOINT, j), m->jnt_type[j], m->jnt_qposadr[j], m->jnt_dofadr[j],
           m->dof_armature[m->jnt_dofadr[j]]);
  for (int b = 0; b < m->nbody; ++b) printf("B %s %.17g\n", name(m, mjOBJ_BODY, b), m->body_mass[b]);
  /* BX name parent mass pos(3) quat(4) ipos(3) iquat(4) inertia(3) */
  for (int b = 0; b < m->nbody; ++b) {
    printf("BX %s %d %.17g", name(m, mjOBJ_BODY, b), m->body_parentid[b], m->body_mass[b]);
    numbers(m->body_pos + 3 * b, 3), numbers(m->body_quat + 4 * b, 4);
    numbers(m->body_ipos + 3 * b, 3), numbers(m->body_iquat + 4 * b, 4), numbers(m->body_inertia + 3 * b, 3);
    printf("\n");
  }
  /* GX name type body size(3) pos(3) quat(4), then for a mesh geom GV name and its vertices in the body frame */
  for (int g = 0; g < m->ngeom; ++g) {
    printf("GX %s %d %d", name(m, mjOBJ_GEOM, g), m->geom_type[g], m->geom_bodyid[g]);
    numbers(m->geom_size + 3 * g, 3), numbers(m->geom_pos + 3 * g, 3), numbers(m->geom_quat + 4 * g, 4);
    printf("\n");
    const int mesh = m->geom_dataid[g];
    if (m->geom_type[g] != mjGEOM_MESH || mesh < 0) continue;
    printf("GV %s", name(m, mjOBJ_GEOM, g));
    for (int v = 0; v < m->mesh_vertnum[mesh]; ++v) {
      const float* p = m->mesh_vert + 3 * (m->mesh_vertadr[mesh] + v);
      mjtNum local[3] = {p[0], p[1], p[2]}, out[3];
      mju_rotVecQuat(out, local, m->geom_quat + 4 * g);
      for (int k = 0; k < 3; ++k) printf(" %.9g", out[k] + m->geom_pos[3 * g + k]);
    }
    printf("\n");
  }
  /* EQ type obj1 obj2 active data(mjNEQDATA) */
  for (int e = 0; e < m->neq; ++e) {
    printf("EQ %d %d %d %d", m->eq_type[e], m->eq_obj1id[e], m->eq_obj2id[e], m->eq_active[e]);
    numbers(m->eq_data + mjNEQDATA * e, mjNEQDATA);
    printf("\n");
  }
  /* Q0 qpos0(nq): the configuration of the file's pose */
  printf("Q0"), numbers(m->qpos0, m->nq), printf("\n");
  printf("END\n"); fflush(stdout);
  double* M = malloc(sizeof(double) * m->nv * m->nv);
  for (;;) {
    char blank[8];  /* a model without degrees of freedom reads an empty line */
    if (m->nq + m->nv == 0 && !fgets(blank, sizeof blank, stdin)) return 0;
    for (int i = 0; i < m->nq; ++i) if (scanf("%lf", &d->qpos[i]) != 1) return 0;
    for (int i = 0; i < m->nv; ++i) if (scanf("%lf", &d->qvel[i]) != 1) return 0;
    mj_forward(m, d);
    mj_fullM(m, M, d->qM);
    for (int i = 0; i < m->nv * m->nv; ++i) printf("%.17g ", M[i]);
    printf("\n");
    for (int i = 0; i < m->nv; ++i) printf("%.17g ", d->qfrc_bias[i]);
    printf("\n");
    for (int i = 0; i < d->nefc; ++i)
      if (d->efc_type[i] == mjCNSTR_EQUALITY) printf("%.17g ", d->efc_pos[i]);
    printf("\n"); fflush(stdout);
  }
}
