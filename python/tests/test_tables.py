"""The cases of the C suite's tables (tests/unit, tests/boundary), through
the loaded plug-in."""

from __future__ import annotations

from typing import Optional

import pytest

import urlencoding_dfe as dfe
from urlencoding_dfe import Exchange, Result

KIND = Result.BUFFER
BAD = Result.INCORRECT_INPUT_FORMAT

DECODE = [
    (b"a+b", KIND, b"a b"), (b"%2d%2E", KIND, b"-."), (b"%7e", KIND, b"~"),
    (b"caf%C3%A9", KIND, b"caf\xc3\xa9"), (b"a%00b", KIND, b"a"), (b"%00", KIND, b""),
    (b"%2B", KIND, b"+"), (b"+", KIND, b" "), (b"Content-Type", KIND, b"Content-Type"),
    (b"x-y_z.w~v", KIND, b"x-y_z.w~v"),
    (b"%41", BAD, None), (b"a b", BAD, None), (b"a/b", BAD, None), (b"%", BAD, None),
    (b"abc%4", BAD, None), (b"a%2", BAD, None), (b"%zz", BAD, None), (b"a\0b", BAD, None),
    (b"\xe9", BAD, None), (b"=", BAD, None), (b"&", BAD, None), (b"%6a", BAD, None),
    (b"%%41", BAD, None), (b"\x80", BAD, None), (b"\xff", BAD, None), (b"a\0", BAD, None),
    (b"%\0\0", BAD, None),
]

ENCODE = [
    (b"a b", b"a%20b"), (b"a+b", b"a%2Bb"), (b"x-y_z.w~v", b"x-y_z.w~v"), (b"/", b"%2F"),
    (b"\0", b"%00"), (b"\xe9", b"%E9"), (b"%2D", b"%252D"),
    (b"key=v&x=\xff", b"key%3Dv%26x%3D%FF"),
]


@pytest.mark.parametrize("text,result,value", DECODE)
def test_decode_gives_the_documented_bytes_and_result(
        plugin: dfe.Plugin, text: bytes, result: Result, value: Optional[bytes]) -> None:
    assert plugin.decode_bytes(text) == (value, result)


@pytest.mark.parametrize("text,value", ENCODE)
def test_encode_gives_the_documented_bytes(plugin: dfe.Plugin, text: bytes, value: bytes) -> None:
    assert plugin.encode_bytes(text) == (value, KIND)


@pytest.mark.parametrize("empty", [b"", None, bytearray(), memoryview(b"")])
def test_an_empty_value_is_an_empty_field_either_way(plugin: dfe.Plugin, empty: object) -> None:
    assert plugin.decode_bytes(empty) == (None, Result.EMPTY_ENTITY_FIELD)  # type: ignore[arg-type]
    assert plugin.encode_bytes(empty) == (None, Result.EMPTY_ENTITY_FIELD)  # type: ignore[arg-type]


FIELDS = [
    (dfe.Field.REQUEST_BODY, Result.REQUEST_BODY),
    (dfe.Field.RESPONSE_BODY, Result.RESPONSE_BODY),
    (dfe.Field.SEARCH_PATH, Result.SEARCH_PATH),
    (dfe.Field.BUFFER, Result.BUFFER),
    (dfe.Field.REQUEST_HEADERS_BLOCK, Result.REQUEST_HEADERS_BLOCK),
    (dfe.Field.RESPONSE_HEADERS_BLOCK, Result.RESPONSE_HEADERS_BLOCK),
]


@pytest.mark.parametrize("field,kind", FIELDS)
def test_every_field_converts_under_its_kind(plugin: dfe.Plugin, field: dfe.Field,
                                             kind: Result) -> None:
    assert plugin.decode_bytes(b"x%2By", field) == (b"x+y", kind)
    assert plugin.encode_bytes(b"x+y", field.value) == (b"x%2By", kind)
    assert plugin.decode_bytes(b"x y", field) == (None, BAD)


def test_an_exchange_with_every_field_empty_is_an_empty_field(plugin: dfe.Plugin) -> None:
    out, result = plugin.decode(Exchange())
    assert result == Result.EMPTY_ENTITY_FIELD
    for name in ("request_body", "response_body", "search_path", "buffer",
                 "request_headers_block", "response_headers_block"):
        assert getattr(out, name) is None
    assert out.request_headers == out.request_cookies == out.response_headers == []


def test_a_request_body_alone_carries_its_kind_and_empty_field(plugin: dfe.Plugin) -> None:
    out, result = plugin.decode(Exchange(request_body=b"a+b"))
    assert result == Result.REQUEST_BODY | Result.EMPTY_ENTITY_FIELD
    assert int(result) == 0x20000 | 128
    assert out.request_body == b"a b"


def test_every_buffer_field_converts_and_is_reported_in_order(plugin: dfe.Plugin) -> None:
    names = [field.value for field, _ in FIELDS]
    asked: list[Result] = []
    def ask(result: Result) -> bool:
        asked.append(result)
        return False
    given: dict[str, bytes] = {name: b"x%2By" for name in names}
    out, result = plugin.decode(Exchange(**given), reporter=ask)  # type: ignore[arg-type]
    kinds = Result(0)
    for field, kind in FIELDS:
        kinds |= kind
        assert getattr(out, field.value) == b"x+y"
    assert result == kinds | Result.EMPTY_ENTITY_FIELD
    # The plug-in's fixed order: buffer, the bodies, search path, blocks.
    assert asked == [Result.BUFFER, Result.REQUEST_BODY, Result.RESPONSE_BODY,
                     Result.SEARCH_PATH, Result.REQUEST_HEADERS_BLOCK,
                     Result.RESPONSE_HEADERS_BLOCK]


def test_a_list_whose_name_and_value_convert_keeps_one_record(plugin: dfe.Plugin) -> None:
    out, result = plugin.decode(Exchange(request_cookies=[(b"session", b"abc%3D")]))
    assert result == Result.REQUEST_COOKIES | Result.EMPTY_ENTITY_FIELD
    assert out.request_cookies == [dfe.ConvertedPair(b"session", b"abc=", True)]


def test_values_that_fail_leave_the_list_result_alone(plugin: dfe.Plugin) -> None:
    out, result = plugin.decode(Exchange(
        request_headers=[(b"Content-Type", b"text/html"), (b"Accept", b"a%2Fb")]))
    assert result & Result.REQUEST_HEADER
    assert not result & Result.CONVERSION_FAILED
    assert out.request_headers == [
        dfe.ConvertedPair(b"Content-Type", None, False), dfe.ConvertedPair(b"Accept", b"a/b", True)]


def test_a_second_name_that_fails_fails_the_list_but_keeps_every_record(
        plugin: dfe.Plugin) -> None:
    out, result = plugin.decode(Exchange(
        response_headers=[(b"A", b"1"), (b"bad name", b"2"), (b"C", b"3")]))
    assert result == Result.CONVERSION_FAILED | Result.EMPTY_ENTITY_FIELD
    assert out.response_headers == [
        dfe.ConvertedPair(b"A", b"1", True), dfe.ConvertedPair(None, b"2", True),
        dfe.ConvertedPair(b"C", b"3", True)]


def test_the_spare_list_is_neither_read_nor_filled(plugin: dfe.Plugin) -> None:
    for convert in (plugin.decode, plugin.encode):
        out, result = convert(Exchange(spare_list=[(b"not encoded", b"at all")]))
        assert result == Result.EMPTY_ENTITY_FIELD
        assert out.spare_list == []


def test_decodes_and_encodes_an_exchange(plugin: dfe.Plugin) -> None:
    given = Exchange(request_body=b"name=J%C3%B6rg&x=1", search_path=b"q%3Da+b",
                     request_cookies=[(b"id", b"a%2Fb")])
    out, result = plugin.decode(given)
    assert result == (Result.SEARCH_PATH | Result.REQUEST_COOKIES
                      | Result.INCORRECT_INPUT_FORMAT | Result.EMPTY_ENTITY_FIELD)
    assert out.request_body is None
    assert out.search_path == b"q=a b"
    assert out.request_cookies[0].value == b"a/b"
    out, result = plugin.encode(given)
    assert result == (Result.REQUEST_BODY | Result.SEARCH_PATH | Result.REQUEST_COOKIES
                      | Result.EMPTY_ENTITY_FIELD)
    assert out.request_body == b"name%3DJ%25C3%25B6rg%26x%3D1"


def test_a_large_binary_body_round_trips(plugin: dfe.Plugin) -> None:
    body = bytes(1 + i % 255 for i in range(1 << 20)) * 16
    encoded, result = plugin.encode(Exchange(response_body=body))
    assert result == Result.RESPONSE_BODY | Result.EMPTY_ENTITY_FIELD
    decoded, result = plugin.decode(Exchange(response_body=encoded.response_body))
    assert result == Result.RESPONSE_BODY | Result.EMPTY_ENTITY_FIELD
    assert decoded.response_body == body


def test_a_decoded_exchange_encodes_as_it_is(plugin: dfe.Plugin) -> None:
    decoded, _ = plugin.decode(Exchange(request_headers=[(b"X-Name", b"J%C3%BCrgen+M")],
                                        buffer=b"a%2Fb"))
    encoded, result = plugin.encode(decoded)
    assert result == Result.REQUEST_HEADER | Result.BUFFER | Result.EMPTY_ENTITY_FIELD
    assert encoded.request_headers == [dfe.ConvertedPair(b"X-Name", b"J%C3%BCrgen%20M", True)]
    assert encoded.buffer == b"a%2Fb"
