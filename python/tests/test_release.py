"""Every Entity the plug-in hands out is released once, whatever happens in
the Python code between."""

from __future__ import annotations

from typing import Any, List

import pytest

import urlencoding_dfe as dfe
from urlencoding_dfe import Exchange, _entity
from urlencoding_dfe._ffi import ffi


class Counting:
    """The loaded library, counting the Entities made and released."""

    def __init__(self, lib: Any) -> None:
        self.lib = lib
        self.made: List[int] = []
        self.released: List[int] = []

    def _counted(self, call: Any) -> Any:
        def run(entity: Any, out: Any, context: Any, reporter: Any) -> int:
            result: int = call(entity, out, context, reporter)
            self.made.append(int(ffi.cast("uintptr_t", out[0])))
            return result
        return run

    @property
    def convertTo(self) -> Any:
        return self._counted(self.lib.convertTo)

    @property
    def convertFrom(self) -> Any:
        return self._counted(self.lib.convertFrom)

    def release(self, entity: Any) -> None:
        self.released.append(int(ffi.cast("uintptr_t", entity)))
        self.lib.release(entity)


@pytest.fixture
def counting(plugin: dfe.Plugin, monkeypatch: pytest.MonkeyPatch) -> Counting:
    counter = Counting(plugin._lib)
    monkeypatch.setattr(plugin, "_lib", counter)
    return counter


def test_each_conversion_releases_its_entity_once(plugin: dfe.Plugin, counting: Counting) -> None:
    plugin.decode(Exchange(request_body=b"a+b", request_cookies=[(b"a", b"b")]))
    plugin.encode(Exchange())
    plugin.decode_bytes(b"x y")
    plugin.encode_bytes(b"")
    assert len(counting.made) == 4 and 0 not in counting.made
    assert counting.released == counting.made


def test_an_exception_while_reading_still_releases_once(
        plugin: dfe.Plugin, counting: Counting, monkeypatch: pytest.MonkeyPatch) -> None:
    def broken(entity: Any) -> Exchange:
        raise MemoryError("reading broke")
    monkeypatch.setattr(_entity, "read", broken)
    with pytest.raises(MemoryError, match="reading broke"):
        plugin.decode(Exchange(buffer=b"x"))
    monkeypatch.setattr(_entity, "read_bytes", broken)
    with pytest.raises(MemoryError, match="reading broke"):
        plugin.encode_bytes(b"x")
    assert len(counting.made) == 2
    assert counting.released == counting.made


def test_a_reporter_that_interrupts_still_releases_once(plugin: dfe.Plugin,
                                                        counting: Counting) -> None:
    # A raising reporter is answered inside the callback; the call still
    # ends normally and its Entity is released.
    def interrupt(result: dfe.Result) -> bool:
        raise KeyboardInterrupt
    out, _ = plugin.decode(Exchange(buffer=b"a%2Fb"), reporter=interrupt)
    assert out.buffer == b"a/b"
    assert counting.released == counting.made and len(counting.made) == 1


def test_input_refused_before_the_call_makes_no_entity(plugin: dfe.Plugin,
                                                       counting: Counting) -> None:
    with pytest.raises(TypeError):
        plugin.decode(Exchange(buffer="x"))  # type: ignore[arg-type]
    assert counting.made == [] and counting.released == []


def test_a_null_output_reads_as_nothing_converted() -> None:
    out = _entity.read(ffi.NULL)
    assert out.buffer is None and out.request_body is None and out.request_headers == []
