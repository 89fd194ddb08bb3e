"""File saves of both modules write into the file the user named, whatever kind of file it is, and a write the
system refuses raises naming the file and the reason, leaving an existing file as it was."""
import os
import re
import stat
import subprocess

import numpy as np
import pytest

import velkor
import ostrel_pywrap as ostrel


def mesh(num_vertices, num_tris):
    rng = np.random.default_rng(3)
    model = ostrel.BVHModelOBBRSS()
    model.beginModel(num_tris, num_vertices)
    model.addVertices(rng.normal(size=(num_vertices, 3)))
    model.addTriangles(rng.integers(0, num_vertices, size=(num_tris, 3)))
    assert model.endModel() == 0
    return model


def saves():
    """(name, save of one object into a path): each format of each module."""
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    box = ostrel.Box(1.0, 2.0, 3.0)
    bvh = mesh(12, 20)
    return [("Model text", model.saveToText),
            ("Model XML", lambda path: model.saveToXML(path, "model")),
            ("Data binary", data.saveToBinary),
            ("Box text", box.saveToText),
            ("Box XML", lambda path: box.saveToXML(path, "box")),
            ("BVHModelOBBRSS binary", bvh.saveToBinary)]


SAVES = saves()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


class FifoReader:
    """A reader of a FIFO in a process of its own (a save holds the interpreter lock while it writes): takes
    everything, or only `keep` bytes before it closes the FIFO."""

    def __init__(self, path, keep=None):
        self.out = str(path) + ".read"
        # dd is not ours: under the sanitizer run it is not given the sanitizer's runtime the interpreter has.
        env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        self.process = subprocess.Popen(["dd", "if=" + str(path), "of=" + self.out, "status=none"]
                                        + ([] if keep is None else ["bs=1", "count=%d" % keep]), env=env)

    def join(self):
        assert self.process.wait(20) == 0
        got = read(self.out)
        os.remove(self.out)
        return got


# Each kind of file: prepare(directory) gives the path to save to and what to check once saved, given the bytes
# of the archive; the check sees that the file named is the one that got them.
def new_file(d):
    path = d / "new"

    def check(expected):
        assert read(path) == expected
        assert stat.S_IMODE(os.stat(path).st_mode) == 0o666 & ~current_umask()
    return path, check


def existing_file(d, mode, name="existing", other_owner=False):
    path = d / name
    path.write_bytes(b"old")
    os.chmod(path, mode)
    owner = (12345, 23456) if other_owner and os.geteuid() == 0 else (os.getuid(), os.getgid())
    os.chown(path, *owner)

    def check(expected):
        assert read(path) == expected
        st = os.stat(path)
        assert (stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid) == (mode, *owner)
    return path, check


def linked_file(d, dangling=False):
    target = d / "sub" / "target"
    target.parent.mkdir()
    if not dangling:
        target.write_bytes(b"old")
    path = d / "link"
    os.symlink(os.path.join("sub", "target"), path)

    def check(expected):
        assert os.path.islink(path) and os.readlink(path) == os.path.join("sub", "target")
        assert read(target) == expected
    return path, check


def hard_linked_file(d):
    path, other = d / "one", d / "other"
    path.write_bytes(b"old")
    os.link(path, other)

    def check(expected):
        assert read(path) == read(other) == expected
        assert os.stat(path).st_nlink == 2 and os.path.samefile(path, other)
    return path, check


def fifo(d):
    path = d / "fifo"
    os.mkfifo(path)
    reader = FifoReader(path)

    def check(expected):
        assert reader.join() == expected
        assert stat.S_ISFIFO(os.stat(path).st_mode)
    return path, check


def null_device(d):
    def check(expected):
        assert stat.S_ISCHR(os.stat("/dev/null").st_mode)
    return "/dev/null", check


# A name of 250 characters: the temporary beside it must not be named after it (that name would not fit).
LONG_NAME = "n" * 250

KINDS = [("new file", new_file),
         ("mode 600 of another owner", lambda d: existing_file(d, 0o600, other_owner=True)),
         ("mode 644", lambda d: existing_file(d, 0o644)), ("mode 755", lambda d: existing_file(d, 0o755)),
         ("mode 640, 250-character name", lambda d: existing_file(d, 0o640, LONG_NAME)),
         ("symbolic link", linked_file),
         ("dangling symbolic link", lambda d: linked_file(d, dangling=True)), ("two hard links", hard_linked_file),
         ("FIFO", fifo), ("character device", null_device)]


@pytest.mark.parametrize("kind,prepare", KINDS, ids=[k[0] for k in KINDS])
@pytest.mark.parametrize("name,save", SAVES, ids=[s[0] for s in SAVES])
def test_a_save_writes_into_the_file_named(kind, prepare, name, save, tmp_path):
    reference = tmp_path / "reference"
    save(str(reference))
    expected = read(reference)
    (tmp_path / "kind").mkdir()
    path, check = prepare(tmp_path / "kind")
    save(str(path))
    check(expected)
    # Nothing but the files of the kind is left beside them.
    assert not [f for _, _, files in os.walk(tmp_path) for f in files if "tmp" in f]


def assert_refused(call, path, reason):
    with pytest.raises(RuntimeError) as error:
        call()
    assert str(path) in str(error.value) and reason in str(error.value)


@pytest.mark.parametrize("name,save", SAVES, ids=[s[0] for s in SAVES])
def test_a_full_disk_is_reported(name, save):
    assert_refused(lambda: save("/dev/full"), "/dev/full", "No space left on device")
    assert stat.S_ISCHR(os.stat("/dev/full").st_mode)


@pytest.mark.parametrize("save", [lambda path: mesh(2000, 3000).saveToBinary(path),
                                  lambda path: velkor.buildSampleModelHumanoid().createData().saveToText(path)],
                         ids=["BVHModelOBBRSS binary", "Data text"])
def test_a_closed_pipe_is_reported(save, tmp_path):
    path = tmp_path / "fifo"
    os.mkfifo(path)
    reader = FifoReader(path, keep=1)  # then closes, the save having more to write than the pipe holds
    assert_refused(lambda: save(str(path)), path, "Broken pipe")
    assert len(reader.join()) == 1


def test_the_file_size_limit_is_reported_and_leaves_the_old_file(run_python, tmp_path):
    old, long_named = tmp_path / "old", tmp_path / LONG_NAME
    old.write_bytes(b"x" * 100)
    long_named.write_bytes(b"y" * 100)
    result = run_python("""
        import resource, signal
        import numpy as np
        import velkor
        import ostrel_pywrap as ostrel
        mesh = ostrel.BVHModelOBBRSS()
        mesh.beginModel(1, 3)
        mesh.addVertices(np.eye(3))
        mesh.addTriangles(np.array([[0, 1, 2]]))
        assert mesh.endModel() == 0
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))
        saves = [velkor.buildSampleModelHumanoid().saveToText,
                 lambda path: velkor.buildSampleModelHumanoid().createData().saveToBinary(path),
                 lambda path: mesh.saveToXML(path, "mesh")]
        for save in saves:
            for path in (%r, %r, %r):
                try:
                    save(path)
                except RuntimeError as error:
                    print(error)
                else:
                    print("saved")
        """ % (str(old), str(tmp_path / "new"), str(long_named)))
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert len(lines) == 9
    for line, path in zip(lines, [old, tmp_path / "new", long_named] * 3):
        assert str(path) in line and "File too large" in line
    assert read(old) == b"x" * 100 and read(long_named) == b"y" * 100
    assert sorted(os.listdir(tmp_path)) == sorted(["old", LONG_NAME])


@pytest.mark.parametrize("name,save", SAVES, ids=[s[0] for s in SAVES])
def test_a_file_that_cannot_be_opened_for_writing_is_refused_as_before(name, save, tmp_path):
    read_only = tmp_path / "read-only"
    read_only.write_bytes(b"old")
    os.chmod(read_only, 0o444)
    paths = [str(tmp_path / "missing" / "file"), str(tmp_path)]
    if os.geteuid() != 0:
        paths.append(str(read_only))
    for path in paths:
        with pytest.raises(ValueError, match="^" + re.escape(path + " does not seem to be a valid file.") + "$"):
            save(path)
    # A name with a zero byte opens nothing (the message reaches Python cut at that byte).
    with pytest.raises(ValueError, match="^" + re.escape(str(tmp_path / "cut")) + "$"):
        save(str(tmp_path / "cut\0off"))
    assert read(read_only) == b"old"
    assert os.listdir(tmp_path) == ["read-only"]
