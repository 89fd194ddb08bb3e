"""Cost of a joint's calc seen from Python: a revolute joint's own class against the generic JointModel."""
import timeit

import numpy as np

import velkor


def placed(jm):
    jm.setIndexes(1, 0, 0)
    return jm


if __name__ == "__main__":
    rx = placed(velkor.JointModelRX())
    generic = velkor.JointModel(rx)
    ff = placed(velkor.JointModelFreeFlyer())
    namespace = {
        "rx": rx, "rx_data": rx.createData(), "generic": generic, "generic_data": generic.createData(),
        "ff": ff, "ff_data": ff.createData(), "q": np.array([0.3]), "v": np.array([1.5]),
        "q7": np.array([0.1, 0.2, 0.3, 0.0, 0.0, 0.0, 1.0]), "v6": np.arange(6.0),
    }
    cases = [
        ("JointModelRX.calc(data, q)", "rx.calc(rx_data, q)"),
        ("JointModelRX.calc(data, q, v)", "rx.calc(rx_data, q, v)"),
        ("JointModel(RX).calc(data, q)", "generic.calc(generic_data, q)"),
        ("JointModel(RX).calc(data, q, v)", "generic.calc(generic_data, q, v)"),
        ("JointModelFreeFlyer.calc(data, q, v)", "ff.calc(ff_data, q7, v6)"),
        ("JointModelRX.createData()", "rx.createData()"),
    ]
    for label, statement in cases:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:45s} {best * 1e9:8.0f} ns per call")
