"""Keyword lists that name only the last arguments are completed where a function is registered, in every
module of the process: the unnamed arguments take the names their signatures show ("arg1", ...), so a keyword
call either binds every argument or fails with ArgumentError, and the signatures stay as they were."""
import os
import types

import pytest

import dornquib
import velkor
import vexil_probe

def saved(result, path):
    return result is None and os.path.getsize(path) > 0


BUFFER = velkor.serialization.StaticBuffer(8)

# (callable, its arguments by keyword given an output file, what its result and the file must show) for
# callables whose lists leave the first argument unnamed: the collision module's archive visitor, the dynamics
# module's, a buffer and a probe function.
KEYWORD_CALLS = {
    "Box.saveToText": (dornquib.Box.saveToText, lambda f: {"arg1": dornquib.Box(1, 2, 3), "filename": f}, saved),
    "Sphere.saveToXML": (dornquib.Sphere.saveToXML,
                         lambda f: {"arg1": dornquib.Sphere(1), "filename": f, "tag_name": "sphere"}, saved),
    "Model.saveToXML": (velkor.Model.saveToXML,
                        lambda f: {"tag_name": "model", "filename": f, "arg1": velkor.buildSampleModelManipulator()},
                        saved),
    "StaticBuffer.reserve": (velkor.serialization.StaticBuffer.reserve, lambda f: {"arg1": BUFFER, "new_size": 4},
                             lambda result, f: result is None and BUFFER.size() == 4),
    "trailing_keywords": (vexil_probe.trailing_keywords, lambda f: {"arg1": 1, "b": 2, "c": 3},
                          lambda result, f: result == 123),
}


@pytest.mark.parametrize("name", KEYWORD_CALLS)
def test_unnamed_arguments_take_their_signature_names(tmp_path, argument_error, name):
    function, arguments, check = KEYWORD_CALLS[name]
    target = str(tmp_path / "out")
    assert check(function(**arguments(target)), target)  # every argument bound by its keyword
    for wrong in ("self", "object"):  # names that the signature does not show
        values = arguments(target)
        values[wrong] = values.pop("arg1")
        with argument_error():
            function(**values)
        with argument_error():
            function(**{key: value for key, value in values.items() if key != wrong})


def test_signatures_are_unchanged():
    assert "saveToText( (Box)arg1, (str)filename) -> None" in dornquib.Box.saveToText.__doc__
    assert "saveToXML( (Model)arg1, (str)filename, (str)tag_name) -> None" in velkor.Model.saveToXML.__doc__
    assert "trailing_keywords( (int)arg1, (int)b, (int)c) -> int" in vexil_probe.trailing_keywords.__doc__
    assert vexil_probe.trailing_keywords(1, c=3, b=2) == 123


def test_keyword_calls_of_constructors_bind_or_refuse():
    force = velkor.Force.Zero()
    copy = velkor.Force(clone=force)
    assert copy == force
    with pytest.raises(TypeError, match="requires a 'Force' object but received a 'nothing'"):
        velkor.Force.__init__(arg1=velkor.Force.Zero(), clone=force)


def test_a_function_set_on_a_class_is_completed_there(argument_error):
    cls = velkor.StdVec_Index
    cls.probe_method = vexil_probe.uncompleted_function("b")
    try:
        assert cls.probe_method(arg1="x", b=2) == ("x", 2)
        with argument_error():
            cls.probe_method(self="x", b=2)
    finally:
        del cls.probe_method


def test_a_list_that_cannot_be_completed_is_refused_where_it_is_registered():
    # The first argument would take "arg1", which the list already gives to the second.
    with pytest.raises(ValueError, match='leave argument 1 unnamed but give its name "arg1" to argument 2'):
        velkor.StdVec_Index.probe_method = vexil_probe.uncompleted_function("arg1")
    assert not hasattr(velkor.StdVec_Index, "probe_method")
    module = types.ModuleType("scratch")
    module.function = vexil_probe.uncompleted_function("arg1")
    with pytest.raises(ValueError, match="name every argument"):
        vexil_probe.complete_module_keywords(module)


def test_a_module_is_completed_with_its_submodules(argument_error):
    module, submodule = types.ModuleType("scratch"), types.ModuleType("scratch.sub")
    module.sub = submodule
    module.function = vexil_probe.uncompleted_function("b")
    submodule.function = vexil_probe.uncompleted_function("b")
    vexil_probe.complete_module_keywords(module)
    for function in (module.function, submodule.function):
        assert function(arg1=1, b=2) == (1, 2) and function(1, b=2) == (1, 2)
        with argument_error():
            function(a=1, b=2)
