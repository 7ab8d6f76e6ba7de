"""A whole HTTP exchange decoded by the plug-in, as lines of text: each
value beside the text it was sent as, and the calls' results in words."""

from __future__ import annotations

from typing import Iterator, List, Optional, Sequence, Tuple

from .exchange import ConvertedPair, Exchange
from .plugin import Plugin
from .request_edits import form_charset, split_cookies, split_parameters, split_target
from .result import Result

Fields = Sequence[Tuple[bytes, bytes]]
Line = Tuple[str, str]
"""A line as (style, text): style is "header" for a part's title, "key"
for a name, "text" for a value and "note" for what is said of it."""


def shown(data: Optional[bytes]) -> str:
    """Bytes as text, those that are not UTF-8 as \\xNN."""
    return "" if data is None else data.decode("utf-8", "backslashreplace")


def results(result: Result) -> str:
    """A result in the plug-in's words: "request body; DFE empty entity field"."""
    return "; ".join(name.strip() for name in result.names) or "nothing"


def header_block(fields: Fields) -> bytes:
    """Header fields rebuilt as ``Name: value`` lines joined by CR LF."""
    return b"\r\n".join(name + b": " + value for name, value in fields)


def _pairs(title: str, sent: Sequence[Tuple[bytes, Optional[bytes]]],
           converted: Sequence[ConvertedPair]) -> Iterator[List[Line]]:
    if not sent:
        return
    yield [("header", title)]
    for (name, value), pair in zip(sent, converted):
        line: List[Line] = [("key", shown(pair.name if pair.name is not None else name) + ": ")]
        if value is None:
            line.append(("note", "(no value)"))
        elif pair.converted:
            line.append(("text", shown(pair.value)))
            if pair.value != value:
                line.append(("note", f"    sent as {shown(value)}"))
        else:
            line += [("text", shown(value)), ("note", "    left as sent: not URL-encoded")]
        if pair.name is None and name:
            line.append(("note", "    (name not URL-encoded)"))
        yield line


def _field(title: str, sent: Optional[bytes], converted: Optional[bytes]) -> Iterator[List[Line]]:
    if not sent:
        return
    yield [("header", title)]
    if converted is None:
        yield [("note", "left as sent: not URL-encoded")]
        text = shown(sent)
    else:
        text = shown(converted)
    for line in text.splitlines() or [""]:
        yield [("text", line)]


def exchange_lines(plugin: Plugin, target: bytes, request_fields: Fields,
                   request_body: Optional[bytes], response_fields: Fields,
                   response_body: Optional[bytes]) -> Tuple[Result, Result, List[List[Line]]]:
    """The results of the two calls (the exchange, its parameters) and the
    lines that show them."""
    _, query, _ = split_target(target)
    cookies = [(name, value) for field, cookie_header in request_fields
               if field.lower() == b"cookie"
               for _, name, value in split_cookies(cookie_header)]
    given = Exchange(
        request_headers=list(request_fields),
        request_cookies=[(name, value or b"") for name, value in cookies],
        request_body=request_body, response_headers=list(response_fields),
        response_body=response_body, search_path=query,
        request_headers_block=header_block(request_fields),
        response_headers_block=header_block(response_fields))
    out, result = plugin.decode(given)
    query_parameters = split_parameters(query or b"")
    form = (split_parameters(request_body or b"")
            if form_charset(request_fields) is not None else [])
    parameters = query_parameters + form
    converted, parameters_result = plugin.decode(
        Exchange(request_headers=[(name, value or b"") for name, value in parameters]))
    listed = converted.request_headers
    lines: List[List[Line]] = [
        [("note", f"exchange: {results(result)}")],
        [("note", f"parameters: {results(parameters_result)}")],
    ]
    lines += _pairs("query parameters", query_parameters, listed[: len(query_parameters)])
    lines += _pairs("form parameters", form, listed[len(query_parameters):])
    lines += _pairs("request headers", list(request_fields), out.request_headers)
    lines += _pairs("request cookies", cookies, out.request_cookies)
    lines += _field("request body", request_body, out.request_body)
    lines += _field("search path", query, out.search_path)
    lines += _pairs("response headers", list(response_fields), out.response_headers)
    lines += _field("response body", response_body, out.response_body)
    return result, parameters_result, lines
