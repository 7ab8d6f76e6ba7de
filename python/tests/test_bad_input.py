"""Wrong types and sizes are refused with a clear message before anything
reaches C."""

from __future__ import annotations

import mmap
from typing import Any

import pytest

import urlencoding_dfe as dfe
from urlencoding_dfe import Exchange


def test_a_str_where_bytes_are_due_names_the_field(plugin: dfe.Plugin) -> None:
    with pytest.raises(TypeError, match=r"request_body: expected bytes, got str"):
        plugin.decode(Exchange(request_body="a+b"))  # type: ignore[arg-type]
    with pytest.raises(TypeError, match=r"data: expected bytes, got str"):
        plugin.decode_bytes("a+b")  # type: ignore[arg-type]
    with pytest.raises(TypeError, match=r"request_headers\[1\] value: expected bytes, got str"):
        plugin.encode(Exchange(request_headers=[(b"a", b"b"), (b"c", "d")]))  # type: ignore[list-item]
    with pytest.raises(TypeError, match=r"buffer: expected bytes, got int"):
        plugin.encode(Exchange(buffer=5))  # type: ignore[arg-type]


@pytest.mark.parametrize("pairs,message", [
    (b"a=b", r"request_cookies: expected a list of \(name, value\) pairs, got bytes"),
    ({b"a": b"b"}, r"request_cookies: expected a list of \(name, value\) pairs, got dict"),
    ([(b"a", b"b", b"c")], r"request_cookies\[0\]: expected a \(name, value\) pair, got tuple of 3"),
    ([(b"a", b"b"), b"ab"], r"request_cookies\[1\]: expected a \(name, value\) pair, got bytes"),
    ([(b"a",)], r"request_cookies\[0\]: expected a \(name, value\) pair, got tuple of 1"),
    (None, r"request_cookies: expected a list of \(name, value\) pairs, got NoneType"),
])
def test_a_list_of_the_wrong_shape_is_refused(plugin: dfe.Plugin, pairs: Any, message: str) -> None:
    with pytest.raises(TypeError, match=message):
        plugin.decode(Exchange(request_cookies=pairs))


def test_not_an_exchange_is_refused(plugin: dfe.Plugin) -> None:
    with pytest.raises(TypeError, match="expected an Exchange, got dict"):
        plugin.decode({"request_body": b"x"})  # type: ignore[arg-type]


def test_more_than_a_buffer_holds_is_refused(plugin: dfe.Plugin) -> None:
    # Anonymous memory is not touched until written: 4 GiB cost nothing here.
    with mmap.mmap(-1, 1 << 32) as huge:
        view = memoryview(huge)
        try:
            with pytest.raises(ValueError, match=r"response_body: 4294967296 bytes, more than a "
                                                 r"Buffer holds \(4294967295\)"):
                plugin.decode(Exchange(response_body=view))
            with pytest.raises(ValueError, match=r"request_headers\[0\] name: 4294967296 bytes"):
                plugin.encode(Exchange(request_headers=[(view, b"v")]))
            with pytest.raises(ValueError, match=r"data: 4294967296 bytes"):
                plugin.encode_bytes(view)
        finally:
            view.release()


def test_a_memoryview_that_is_not_contiguous_is_refused(plugin: dfe.Plugin) -> None:
    with pytest.raises(ValueError, match="buffer: a memoryview that is not contiguous"):
        plugin.encode(Exchange(buffer=memoryview(b"abcdef")[::2]))


def test_bytearray_and_memoryview_are_taken_as_bytes(plugin: dfe.Plugin) -> None:
    assert plugin.decode_bytes(bytearray(b"a+b")).value == b"a b"
    assert plugin.decode_bytes(memoryview(b"xxa%2Fb")[2:]).value == b"a/b"


def test_an_unknown_field_is_refused(plugin: dfe.Plugin) -> None:
    with pytest.raises(ValueError, match="'request_headers' is not a valid Field"):
        plugin.decode_bytes(b"x", "request_headers")


def test_a_reporter_that_is_not_callable_is_refused(plugin: dfe.Plugin) -> None:
    with pytest.raises(TypeError, match="reporter: expected a callable, got int"):
        plugin.decode(Exchange(), reporter=1)  # type: ignore[arg-type]


def test_a_logger_of_the_wrong_kind_is_refused(plugin: dfe.Plugin) -> None:
    with pytest.raises(TypeError, match="logger: expected a callable or a logging.Logger, got str"):
        plugin.set_logger("stderr")  # type: ignore[arg-type]


@pytest.mark.parametrize("value,error,message", [
    (5, TypeError, "directory: expected a path, got int"),
    ("a\0b", ValueError, "directory: a path with a NUL byte"),
])
def test_a_bad_configuration_path_is_refused(plugin: dfe.Plugin, value: Any,
                                             error: type, message: str) -> None:
    with pytest.raises(error, match=message):
        plugin.set_configuration_dir(value)
