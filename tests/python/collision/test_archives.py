"""The ten archive methods, pickling and copying of every archivable collision class."""
import copy
import os
import pickle

import numpy as np
import pytest

import ostrel_pywrap as ostrel
import velkor  # noqa: F401  (registers StreamBuffer)
from velkor_pywrap_default.serialization import StreamBuffer

from archive_objects import NATIVE_NAMES, OBJECTS, SHAPES, tetrahedron

IDS = [name for name, _, _ in OBJECTS]


def fresh(obj):
    return type(obj)()


@pytest.mark.parametrize("name,make,same", OBJECTS, ids=IDS)
def test_every_medium_round_trips(name, make, same, tmp_path):
    obj = make()
    assert not same(obj, fresh(obj))
    text, xml, binary = str(tmp_path / "a.txt"), str(tmp_path / "a.xml"), str(tmp_path / "a.bin")
    obj.saveToText(text)
    obj.saveToXML(filename=xml, tag_name="object")
    obj.saveToBinary(binary)
    buffer = StreamBuffer()
    obj.saveToBuffer(buffer)
    obj.saveToBuffer(buffer)
    loads = [
        lambda o: o.loadFromText(text),
        lambda o: o.loadFromXML(xml, "object"),
        lambda o: o.loadFromBinary(binary),
        lambda o: o.loadFromBuffer(buffer),
        lambda o: o.loadFromBuffer(buffer),
        lambda o: o.loadFromString(obj.saveToString()),
        lambda o: o.loadFromString(string=obj.saveToString().encode()),
    ]
    for load in loads:
        target = fresh(obj)
        load(target)
        assert same(target, obj)
    assert buffer.size() == 0
    assert isinstance(type(obj).saveToString(self=obj), str)
    assert not [f for f in os.listdir(tmp_path) if "tmp" in f]


@pytest.mark.parametrize("name,make,same", OBJECTS, ids=IDS)
def test_pickling_and_copies(name, make, same):
    obj = make()
    state = obj.__getstate__()
    assert obj.__getinitargs__() == ()
    assert isinstance(state, tuple) and len(state) == 1 and isinstance(state[0], str)
    assert state[0] + "\n" == obj.saveToString()
    for copied in (pickle.loads(pickle.dumps(obj)), copy.copy(obj), copy.deepcopy(obj)):
        assert copied is not obj and same(copied, obj)
    target = fresh(obj)
    target.__setstate__((obj.saveToString().encode(),))
    assert same(target, obj)


@pytest.mark.parametrize("name,make,same", OBJECTS, ids=IDS)
def test_bad_state_and_archives_leave_the_object_unchanged(name, make, same, tmp_path, argument_error):
    obj = make()
    reference = make()
    message_a = ("Pickle was not able to reconstruct the object from the loaded data.\n"
                 "The pickle data structure contains too many elements.")
    message_b = "Pickle was not able to reconstruct the model from the loaded data.\nThe entry is not a string."
    for state, message in [((), message_a), (("a", "b"), message_a), ((5,), message_b)]:
        with pytest.raises(RuntimeError) as info:
            obj.__setstate__(state)
        assert str(info.value) == message
    with argument_error():
        obj.__setstate__([obj.saveToString()])
    text = obj.saveToString()
    binary = tmp_path / "whole.bin"
    obj.saveToBinary(str(binary))
    cut = tmp_path / "cut.bin"
    cut.write_bytes(binary.read_bytes()[:-9])
    for corrupt in (lambda o: o.__setstate__(("not an archive",)),
                    lambda o: o.loadFromString(text[: len(text) // 2]),
                    lambda o: o.loadFromString(text.replace("e+00", "x+00", 1)),
                    lambda o: o.loadFromString("99999999999" + text[2:]),  # a header announcing gigabytes
                    lambda o: o.loadFromBinary(str(cut)),
                    lambda o: o.loadFromBuffer(StreamBuffer())):
        obj = make()
        with pytest.raises(RuntimeError):
            corrupt(obj)
        assert same(obj, reference)
    missing = str(tmp_path / "missing.txt")
    with pytest.raises(ValueError) as info:
        obj.loadFromText(missing)
    assert str(info.value) == missing + " does not seem to be a valid file."
    with pytest.raises(ValueError) as info:
        obj.saveToXML("", "tag")
    assert str(info.value) == " does not seem to be a valid file."
    assert same(obj, reference)


@pytest.mark.parametrize("name,make,same", OBJECTS, ids=IDS)
def test_xml_tag_name_errors(name, make, same, tmp_path):
    obj = make()
    path = tmp_path / "kept.xml"
    path.write_text("old")
    for call, function, line in [
        (lambda: obj.saveToXML(str(path), ""),
         "void __cdecl ostrel::serialization::saveToXML(const T &, const std::string &, const std::string &)", 205),
        (lambda: obj.loadFromXML(str(path), ""),
         "void __cdecl ostrel::serialization::loadFromXML(T &, const std::string &, const std::string &)", 175),
    ]:
        with pytest.raises(ValueError) as info:
            call()
        cls = "ostrel::" + NATIVE_NAMES.get(name, name)
        assert str(info.value) == (f"From file: ostrel/serialization/archive\nin function: {function} [T = {cls}]\n"
                                   f"at line: {line}\nmessage: Tag name should not be empty.\n")
    assert path.read_text() == "old"


def test_non_finite_values_pickle_and_copy():
    R = np.eye(3)
    R[0, 0], R[1, 1], R[2, 2] = np.inf, -np.inf, np.nan
    t = ostrel.Transform3s(R, np.zeros(3))
    for copied in (pickle.loads(pickle.dumps(t)), copy.copy(t)):
        r = copied.getRotation()
        assert r[0, 0] == np.inf and r[1, 1] == -np.inf and np.isnan(r[2, 2])


@pytest.mark.parametrize("name", list(SHAPES), ids=list(SHAPES))
def test_shape_identity(name):
    shape = SHAPES[name]()
    other = SHAPES[name]()
    assert shape.id() == type(shape).id(self=shape) != other.id()
    before = shape.id()
    shape.loadFromString(other.saveToString())
    assert shape.id() == before


def test_file_methods_positional_self_and_buffers_without_the_dynamics_module(run_python, build_dirs):
    shape = ostrel.Box(1.0, 1.0, 1.0)
    with pytest.raises(TypeError):
        shape.saveToText(self=shape, filename="x.txt")
    code = """
        import ostrel_pywrap as ostrel
        box = ostrel.Box(1.0, 1.0, 1.0)
        for call in (lambda: box.saveToBuffer(object()), lambda: box.loadFromBuffer(bytearray(10))):
            try:
                call()
            except TypeError as error:
                assert type(error).__name__ == "ArgumentError"
            else:
                raise SystemExit("accepted")
        print("refused")
    """
    result = run_python(code, path=(build_dirs[0],))
    assert result.returncode == 0 and "refused" in result.stdout, result.stderr


def test_polytope_archives_keep_triangles_and_refuse_bad_indices():
    source = tetrahedron(2.0)
    target = ostrel.Convex()
    target.loadFromString(source.saveToString())
    assert target == source and target.num_polygons == 4
    assert [list(target.polygons(k)) for k in range(4)] == [list(source.polygons(k)) for k in range(4)]
    tokens = source.saveToString().split()
    tokens[-1] = "4"  # the last triangle names a fifth vertex
    kept = tetrahedron(3.0)
    with pytest.raises(RuntimeError):
        kept.loadFromString(" ".join(tokens))
    assert kept == tetrahedron(3.0)
