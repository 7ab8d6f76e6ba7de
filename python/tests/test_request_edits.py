"""A request decoded into values to edit and its edits written back: only
what was edited changes."""

from __future__ import annotations

from typing import List, Optional, Tuple

import urlencoding_dfe as dfe
from urlencoding_dfe.request_edits import decode_request, encode_request, split_parameters

FORM = (b"Content-Type", b"application/x-www-form-urlencoded")
Fields = List[Tuple[bytes, bytes]]


def round_trip(plugin: dfe.Plugin, target: bytes, fields: Fields, body: Optional[bytes],
               edit: object = None) -> Tuple[bytes, Fields, Optional[bytes], List[str]]:
    decoded = decode_request(plugin, target, fields, body)
    if callable(edit):
        edit(decoded)
    return encode_request(plugin, decoded, target, fields, body)


def test_without_edits_everything_is_given_back_as_it_was(plugin: dfe.Plugin) -> None:
    target = b"/p?a=1&b=J%c3%bcrgen+M&flag&x=%2F%2f&bad=a b#frag"
    fields = [(b"Host", b"h"), (b"Cookie", b"id=a%2Fb; x=y z;t"), FORM,
              (b"Content-Length", b"17")]
    body = b"n=caf%C3%A9&m=+x+"
    assert round_trip(plugin, target, fields, body) == (target, fields, body, [])
    # Even a Content-Length that does not match is the sender's to keep.
    fields[3] = (b"Content-Length", b"99")
    assert round_trip(plugin, target, fields, body) == (target, fields, body, [])


def test_the_decoded_values_are_there_to_read(plugin: dfe.Plugin) -> None:
    decoded = decode_request(plugin, b"/p?a=J%C3%BCrgen+M&flag&x=a/b", [
        (b"Accept", b"text/html"), (b"Cookie", b"id=a%2Fb")], None)
    assert [(p.name, p.value) for p in decoded.query] == [
        (b"a", "Jürgen M".encode()), (b"flag", None), (b"x", b"a/b")]
    assert [p.value_decoded for p in decoded.query] == [True, True, False]
    assert [(p.name, p.value, p.value_decoded) for p in decoded.headers] == [
        (b"Accept", b"text/html", False), (b"Cookie", b"id=a%2Fb", False)]
    assert [(p.name, p.value) for p in decoded.cookies] == [(b"id", b"a/b")]
    assert decoded.result & dfe.Result.REQUEST_HEADER
    assert decoded.parameters_result & dfe.Result.REQUEST_HEADER


def test_an_edited_query_value_is_encoded_in_its_style_and_nothing_else_moves(
        plugin: dfe.Plugin) -> None:
    def edit(decoded: dfe.request_edits.DecodedRequest) -> None:
        decoded.query[1].value = "thé & co"
    target, _, _, problems = round_trip(plugin, b"/p?a=x%2fy&b=1&c=a+b#f", [], None, edit)
    assert target == b"/p?a=x%2fy&b=th%C3%A9+%26+co&c=a+b#f"
    assert problems == []
    target, _, _, _ = round_trip(plugin, b"/p?a=%20&b=1", [], None, edit)
    assert target == b"/p?a=%20&b=th%C3%A9%20%26%20co"


def test_a_name_sent_without_equals_gains_one_when_its_value_is_edited(
        plugin: dfe.Plugin) -> None:
    def edit(decoded: dfe.request_edits.DecodedRequest) -> None:
        decoded.query[0].value = b"on"
        decoded.query[1].name = "per cent"
    target, _, _, _ = round_trip(plugin, b"/?flag&pct=100%25", [], None, edit)
    assert target == b"/?flag=on&per%20cent=100%25"


def test_a_value_that_did_not_decode_is_sent_as_typed(plugin: dfe.Plugin) -> None:
    def edit(decoded: dfe.request_edits.DecodedRequest) -> None:
        decoded.query[0].value = b"c/d e"
        decoded.headers[0].value = b"text/plain"
    target, fields, _, _ = round_trip(plugin, b"/?x=a/b", [(b"Accept", b"text/html")], None, edit)
    assert target == b"/?x=c/d e"
    assert fields == [(b"Accept", b"text/plain")]


def test_an_edited_form_follows_its_charset_and_content_length(plugin: dfe.Plugin) -> None:
    fields = [(b"Content-Type", b"application/x-www-form-urlencoded; charset=ISO-8859-1"),
              (b"Content-Length", b"16")]

    def edit(decoded: dfe.request_edits.DecodedRequest) -> None:
        assert decoded.form_charset == "ISO-8859-1"
        decoded.form[1].value = "très"
    _, new_fields, body, problems = round_trip(plugin, b"/", fields, b"a=1&note=tr%E9s+", edit)
    assert body == b"a=1&note=tr%E8s"
    assert new_fields == [fields[0], (b"Content-Length", b"15")]
    assert problems == []


def test_a_character_the_charset_cannot_hold_is_named_and_nothing_changes(
        plugin: dfe.Plugin) -> None:
    fields = [(b"Content-Type", b"application/x-www-form-urlencoded; charset=latin-1")]

    def edit(decoded: dfe.request_edits.DecodedRequest) -> None:
        decoded.form[0].value = "€"
    _, _, body, problems = round_trip(plugin, b"/", fields, b"a=1", edit)
    assert body == b"a=1"
    assert problems == ["form parameter 0 (b'a'): edited, but latin-1 cannot hold '€'; "
                        "sent as it was"]


def test_an_edited_cookie_replaces_its_pair_in_the_header(plugin: dfe.Plugin) -> None:
    def edit(decoded: dfe.request_edits.DecodedRequest) -> None:
        decoded.cookies[1].value = b"b c"
    _, fields, _, _ = round_trip(plugin, b"/", [(b"Cookie", b"id=a%2Fb;  s=1;t=2")], None, edit)
    assert fields == [(b"Cookie", b"id=a%2Fb;  s=b%20c;t=2")]


def test_edits_that_cannot_be_applied_are_named(plugin: dfe.Plugin) -> None:
    decoded = decode_request(plugin, b"/?a=1&b=2", [], None)
    decoded.query[0].value = b"x"
    decoded.query.append(dfe.request_edits.Param(b"c", b"3", True, True, b"", None))
    target, _, _, problems = encode_request(plugin, decoded, b"/?a=1&b=2&c=3", [], None)
    assert target == b"/?a=1&b=2&c=3"
    assert len(problems) == 2
    assert problems[0].startswith("query: 3 parameters where 2 were decoded")
    assert problems[1].startswith("query parameter 0 (b'a'): edited, but the text now splits "
                                  "into 3 parameters")


def test_parameters_split_at_every_ampersand_and_the_first_equals() -> None:
    assert split_parameters(b"a=1=2&&b&=c") == [(b"a", b"1=2"), (b"", None), (b"b", None),
                                                (b"", b"c")]
    assert split_parameters(b"") == []


def test_a_text_that_writes_blanks_both_ways_gets_canonical_blanks(plugin: dfe.Plugin) -> None:
    def edit(decoded: dfe.request_edits.DecodedRequest) -> None:
        decoded.query[1].value = b"x y"
    target, _, _, _ = round_trip(plugin, b"/?a=1+2%202&b=1", [], None, edit)
    assert target == b"/?a=1+2%202&b=x%20y"


def test_the_charset_parameter_is_read_in_any_case(plugin: dfe.Plugin) -> None:
    fields = [(b"content-type", b"Application/X-WWW-Form-URLEncoded; Charset=\"ISO-8859-1\"")]
    decoded = decode_request(plugin, b"/", fields, b"a=%E9")
    assert decoded.form_charset == "ISO-8859-1"
    decoded.form[0].value = "è"
    assert encode_request(plugin, decoded, b"/", fields, b"a=%E9")[2] == b"a=%E8"
