"""Properties over random input (Hypothesis): the round trip, and decoding
beside urllib.parse on exactly the texts the plug-in takes as URL-encoded."""

from __future__ import annotations

import re
import string
from urllib.parse import unquote_to_bytes

from hypothesis import given
from hypothesis import strategies as st

import urlencoding_dfe as dfe
from urlencoding_dfe import Exchange, Result

ALNUM = (string.ascii_letters + string.digits).encode()
# An escape of a letter or digit is not URL-encoded text (%41 stands for A).
ESCAPABLE = [b for b in range(256) if b not in ALNUM]


def url_encoded(text: bytes) -> bool:
    """The plug-in's rule, written independently: letters, digits, + - _ ~ .
    and %HH (either case) of a byte that is not a letter or digit."""
    for match in re.finditer(rb"%([0-9A-Fa-f]{2})|([A-Za-z0-9+\-_~.])|(.)", text, re.S):
        if match.group(3) is not None or (match.group(1) and int(match.group(1), 16) in ALNUM):
            return False
    return True


def expected_decoding(text: bytes) -> bytes:
    """urllib.parse's decoding, '+' as a blank, ending at the first NUL as
    the plug-in's output does."""
    return unquote_to_bytes(text.replace(b"+", b"%20")).split(b"\0")[0]


token = st.one_of(
    st.sampled_from([bytes([c]) for c in ALNUM + b"+-_~."]),
    st.sampled_from(ESCAPABLE).flatmap(
        lambda b: st.sampled_from([b"%%%02X" % b, b"%%%02x" % b, b"%%%02X" % b])),
)
encoded_text = st.lists(token, min_size=1, max_size=60).map(b"".join)
# Near misses: encoded text with one thing inserted that breaks the rule.
breaking = st.sampled_from([b" ", b"/", b"=", b"&", b"%", b"%4", b"%41", b"%6a", b"%zz", b"\0",
                            b"\x80", b"\xff", b"%G0", b"#", b"?"])
refused_text = st.tuples(encoded_text, breaking, st.lists(token, max_size=5).map(b"".join)).map(
    lambda parts: b"".join(parts)).filter(lambda text: not url_encoded(text))


@given(st.binary(min_size=1, max_size=2000).filter(lambda b: b"\0" not in b))
def test_decoding_an_encoding_gives_the_bytes_back(data: bytes) -> None:
    encoded = dfe.encode_bytes(data)
    assert encoded.result == Result.BUFFER
    assert encoded.value is not None and url_encoded(encoded.value)
    assert dfe.decode_bytes(encoded.value) == (data, Result.BUFFER)


@given(st.binary(min_size=1, max_size=200))
def test_a_nul_ends_the_decoding_of_an_encoding(data: bytes) -> None:
    encoded = dfe.encode_bytes(data).value
    assert encoded is not None
    assert dfe.decode_bytes(encoded) == (data.split(b"\0")[0], Result.BUFFER)


@given(st.binary(min_size=1, max_size=200))
def test_encoding_is_letters_digits_marks_and_uppercase_escapes(data: bytes) -> None:
    expected = b"".join(bytes([b]) if b in ALNUM + b"-._~" else b"%%%02X" % b for b in data)
    assert dfe.encode_bytes(data) == (expected, Result.BUFFER)


@given(encoded_text)
def test_decoding_agrees_with_urllib_on_url_encoded_text(text: bytes) -> None:
    assert url_encoded(text)
    assert dfe.decode_bytes(text) == (expected_decoding(text), Result.BUFFER)


@given(refused_text)
def test_text_that_breaks_the_rule_is_refused(text: bytes) -> None:
    assert not url_encoded(text)
    assert dfe.decode_bytes(text) == (None, Result.INCORRECT_INPUT_FORMAT)


@given(st.binary(min_size=1, max_size=100))
def test_any_bytes_decode_exactly_when_the_rule_takes_them(text: bytes) -> None:
    if url_encoded(text):
        assert dfe.decode_bytes(text) == (expected_decoding(text), Result.BUFFER)
    else:
        assert dfe.decode_bytes(text) == (None, Result.INCORRECT_INPUT_FORMAT)


value = st.binary(min_size=1, max_size=40).filter(lambda b: b"\0" not in b)
pairs = st.lists(st.tuples(value, value), max_size=6)


@given(st.builds(Exchange, request_headers=pairs, request_cookies=pairs,
                 request_body=value | st.just(b""), response_headers=pairs,
                 response_body=value | st.just(b""), search_path=value | st.just(b""),
                 buffer=value | st.just(b""), request_headers_block=value | st.just(b""),
                 response_headers_block=value | st.just(b"")))
def test_an_exchange_decodes_back_from_its_encoding(exchange: Exchange) -> None:
    encoded, result = dfe.encode(exchange)
    decoded, again = dfe.decode(encoded)
    assert again == result
    for name in ("request_body", "response_body", "search_path", "buffer",
                 "request_headers_block", "response_headers_block"):
        assert getattr(decoded, name) == (getattr(exchange, name) or None)
    for name in ("request_headers", "request_cookies", "response_headers"):
        assert [(p.name, p.value, p.converted) for p in getattr(decoded, name)] == [
            (n, v, True) for n, v in getattr(exchange, name)]
