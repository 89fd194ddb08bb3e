/* MuJoCo's side of compare_mujoco.py: reads an MJCF file, prints its joints and body masses, then for every
   line "qpos... qvel..." on stdin prints the full mass matrix and the bias forces. */
#include <mujoco/mujoco.h>
#include <stdio.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  char err[1000] = "";
  mjModel* m = mj_loadXML(argv[1], NULL, err, sizeof err);
  if (!m) { printf("ERROR %s\n", err); return 1; }
  mjData* d = mj_makeData(m);
  printf("NQ %d NV %d NJ %d NB %d NEQ %d\n", m->nq, m->nv, m->njnt, m->nbody, m->neq);
  for (int j = 0; j < m->njnt; ++j) {
    const char* n = mj_id2name(m, mjOBJ_JOINT, j);
    printf("J %s %d %d %d %g\n", n ? n : "?", m->jnt_type[j], m->jnt_qposadr[j], m->jnt_dofadr[j], m->dof_armature[m->jnt_dofadr[j]]);
  }
  for (int b = 0; b < m->nbody; ++b) {
    const char* n = mj_id2name(m, mjOBJ_BODY, b);
    printf("B %s %.17g\n", n ? n : "?", m->body_mass[b]);
  }
  printf("END\n"); fflush(stdout);
  double* M = malloc(sizeof(double) * m->nv * m->nv);
  for (;;) {
    for (int i = 0; i < m->nq; ++i) if (scanf("%lf", &d->qpos[i]) != 1) return 0;
    for (int i = 0; i < m->nv; ++i) if (scanf("%lf", &d->qvel[i]) != 1) return 0;
    mj_forward(m, d);
    mj_fullM(m, M, d->qM);
    for (int i = 0; i < m->nv * m->nv; ++i) printf("%.17g ", M[i]);
    printf("\n");
    for (int i = 0; i < m->nv; ++i) printf("%.17g ", d->qfrc_bias[i]);
    printf("\n"); fflush(stdout);
  }
}
