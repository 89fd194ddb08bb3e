"""Reader time against the model's size: URDF and SDF chains of revolute links (one collision box each), MJCF
bodies nested one in the other (a hinge and a sphere each), read at n and 10 n bodies in one run (URDF also
at 12.5 n: 5,000 links), the sizes called in turns, best of 3 to 15 rounds (as many as 6 s of the slowest call
allow), so that each size's best comes from the same phases of the machine; the ratio t(10 n) / t(n) is what a
cost of O(n log n) in the bodies keeps near 10 (at most 25 is the target). Model and geometry readers alike.
`make bench-readers`; CI never runs it. An optional argument scales every size."""
import os
import sys
import tempfile
import time

import velkor

INERTIAL = '<inertial><mass value="1"/><inertia ixx="1" ixy="0" ixz="0" iyy="1" iyz="0" izz="1"/></inertial>'


def urdf_chain(n):
    parts = ['<robot name="chain">', f'<link name="l0">{INERTIAL}</link>']
    for i in range(1, n):
        parts.append(f'<link name="l{i}">{INERTIAL}<collision><geometry><box size="0.1 0.1 0.1"/></geometry>'
                     f'</collision></link><joint name="j{i}" type="revolute"><parent link="l{i - 1}"/>'
                     f'<child link="l{i}"/><origin xyz="0 0 0.1"/><axis xyz="0 0 1"/>'
                     f'<limit effort="1" velocity="1" lower="-1" upper="1"/></joint>')
    return "\n".join(parts + ["</robot>"])


def sdf_chain(n):
    parts = ['<sdf version="1.7"><model name="chain">', '<link name="l0"/>']
    for i in range(1, n):
        parts.append(f'<link name="l{i}"><pose>0 0 {0.1 * i:g} 0 0 0</pose><collision name="c"><geometry><box>'
                     f'<size>0.1 0.1 0.1</size></box></geometry></collision></link><joint name="j{i}" '
                     f'type="revolute"><parent>l{i - 1}</parent><child>l{i}</child><axis><xyz>0 0 1</xyz></axis>'
                     '</joint>')
    return "\n".join(parts + ["</model></sdf>"])


def mjcf_nested(n):
    bodies = "".join(f'<body name="b{i}" pos="0 0 0.1"><joint name="j{i}" axis="0 1 0"/><geom size="0.05"/>'
                     for i in range(n))
    return f'<mujoco model="nested"><worldbody>{bodies}{"</body>" * n}</worldbody></mujoco>'


def best_in_turns(functions, budget=6.0, least=3, most=15):
    """The shortest call of each function, one call of each per round for `least` to `most` rounds, as many as
    `budget` seconds of the slowest allow, and the number of rounds. Called in turns, the functions see the
    same phases of the machine (whose speed here moves by half within seconds): timed one after the other, the
    small model's fifteen calls caught a fast phase and the large one's four a slow one, and their ratio was
    that of the phases."""
    times = [[] for _ in functions]
    while True:
        for function, spent in zip(functions, times):
            start = time.perf_counter()
            function()
            spent.append(time.perf_counter() - start)
        rounds = len(times[0])
        if rounds >= most or (rounds >= least and max(sum(spent) for spent in times) >= budget):
            return [min(spent) for spent in times], rounds


# (label, text of n bodies, file suffix, model reader, geometry reader, sizes: the first is the one of the ratios)
READERS = [
    ("URDF chain", urdf_chain, ".urdf", velkor.buildModelFromUrdf,
     lambda model, path: velkor.buildGeomFromUrdf(model, path, velkor.COLLISION), (400, 4000, 5000)),
    ("SDF chain", sdf_chain, ".sdf", lambda path: velkor.buildModelFromSdf(path, "")[0],
     lambda model, path: velkor.buildGeomFromSdf(model, path, velkor.COLLISION), (200, 2000)),
    ("MJCF nested", mjcf_nested, ".xml", velkor.buildModelFromMJCF,
     lambda model, path: velkor.buildGeomFromMJCF(model, path, velkor.COLLISION), (200, 2000)),
]


def calls(folder, text, suffix, read_model, read_geometry, n):
    """nv of the model of n bodies, and its two reads."""
    path = os.path.join(folder, f"bodies{n}{suffix}")
    with open(path, "w") as f:
        f.write(text(n))
    model = read_model(path)
    return model.nv, (lambda: read_model(path), lambda: read_geometry(model, path))


if __name__ == "__main__":
    scale = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    with tempfile.TemporaryDirectory() as folder:
        print(f"{'reader':<14} {'nv':>6} {'model':>10} {'geometry':>10}  calls  ratios to the first size")
        for label, text, suffix, read_model, read_geometry, sizes in READERS:
            reads = [calls(folder, text, suffix, read_model, read_geometry, size * scale) for size in sizes]
            model_times, k_model = best_in_turns([model for _, (model, _) in reads])
            geometry_times, k_geometry = best_in_turns([geometry for _, (_, geometry) in reads])
            rows = [(nv, t_model, t_geometry, f"{k_model}/{k_geometry}")
                    for (nv, _), t_model, t_geometry in zip(reads, model_times, geometry_times)]
            for k, (nv, t_model, t_geometry, repeats) in enumerate(rows):
                ratio = "" if k == 0 else (f"   model {t_model / rows[0][1]:5.1f}x   geometry "
                                           f"{t_geometry / rows[0][2]:5.1f}x")
                print(f"{label:<14} {nv:>6} {t_model * 1e3:8.1f} ms {t_geometry * 1e3:8.1f} ms  {repeats:>5}{ratio}")
