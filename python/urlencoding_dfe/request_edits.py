"""A request's query, form body, headers and cookies decoded into values to
edit, and the edits written back into the request's own text.

The rules are those of ``dfe-convert --encode --format har``: only what was
edited changes, everything else keeps its text byte for byte; an edited
value that decoded is encoded again (with ``+`` for blanks where its text
wrote them so, else canonically), one that did not is sent as typed; the
body's Content-Length follows it. An edit that cannot be applied is named
in the problems answered, never dropped silently.
"""

from __future__ import annotations

import dataclasses
from typing import List, Optional, Sequence, Tuple, Union

from .exchange import Exchange
from .plugin import Plugin
from .result import Result

Text = Union[bytes, str]
"""An edited name or value: bytes, or text encoded in the charset of its
part (a form's declared charset, else UTF-8)."""

HeaderFields = Sequence[Tuple[bytes, bytes]]


@dataclasses.dataclass
class Param:
    """One name and value of a request, decoded where the plug-in could
    (else its text as sent); assign ``name`` or ``value`` to edit it."""

    name: Text
    value: Optional[Text]
    """``None`` for a parameter sent without ``=``."""
    name_decoded: bool
    value_decoded: bool
    sent_name: bytes
    """The name's text as sent."""
    sent_value: Optional[bytes]
    """The value's text as sent."""
    _name: bytes = dataclasses.field(default=b"", repr=False)
    _value: Optional[bytes] = dataclasses.field(default=None, repr=False)

    def name_edited(self, charset: str = "utf-8") -> bool:
        """Whether ``name`` is no longer what was decoded."""
        return as_bytes(self.name, charset) != self._name

    def value_edited(self, charset: str = "utf-8") -> bool:
        """Whether ``value`` is no longer what was decoded."""
        return (None if self.value is None else as_bytes(self.value, charset)) != self._value


def as_bytes(text: Text, charset: str) -> bytes:
    """``text`` as bytes, a str encoded in ``charset``."""
    return text if isinstance(text, bytes) else text.encode(charset)


@dataclasses.dataclass
class DecodedRequest:
    """A request's parts decoded by the plug-in, to read and edit; what
    :func:`decode_request` answers and :func:`encode_request` writes back."""

    query: List[Param]
    """The URL's query, split at every ``&`` and the first ``=`` of each."""
    form: List[Param]
    """An ``application/x-www-form-urlencoded`` body, split the same way."""
    headers: List[Param]
    """Every request header."""
    cookies: List[Param]
    """The pairs of the Cookie headers."""
    result: Result
    """The result of decoding the headers, cookies, body and query."""
    parameters_result: Result
    """The result of decoding the parameters."""
    form_charset: str = "utf-8"
    _query_plus: bool = False
    _form_plus: bool = False
    _query_count: int = 0
    _form_count: int = 0
    _cookie_at: List[Tuple[int, int]] = dataclasses.field(default_factory=list)


def split_parameters(text: bytes) -> List[Tuple[bytes, Optional[bytes]]]:
    """``a=1&b&c=`` as ``[(a, 1), (b, None), (c, b"")]``."""
    if not text:
        return []
    parameters: List[Tuple[bytes, Optional[bytes]]] = []
    for piece in text.split(b"&"):
        name, equals, value = piece.partition(b"=")
        parameters.append((name, value if equals else None))
    return parameters


def join_parameters(parameters: Sequence[Tuple[bytes, Optional[bytes]]]) -> bytes:
    """The inverse of :func:`split_parameters`."""
    return b"&".join(name if value is None else name + b"=" + value for name, value in parameters)


def split_target(target: bytes) -> Tuple[bytes, Optional[bytes], bytes]:
    """A request target as path, query (``None`` without ``?``), and the
    ``#fragment`` with its mark."""
    rest, hash_mark, fragment = target.partition(b"#")
    path, question, query = rest.partition(b"?")
    return path, (query if question else None), hash_mark + fragment


def split_cookies(value: bytes) -> List[Tuple[bytes, bytes, Optional[bytes]]]:
    """A Cookie header's pairs as (blanks before, name, value)."""
    pairs = []
    for piece in value.split(b";"):
        stripped = piece.lstrip(b" \t")
        name, equals, cookie = stripped.partition(b"=")
        pairs.append((piece[: len(piece) - len(stripped)], name, cookie if equals else None))
    return pairs


def join_cookies(pairs: Sequence[Tuple[bytes, bytes, Optional[bytes]]]) -> bytes:
    """The inverse of :func:`split_cookies`."""
    return b";".join(blank + name + (b"" if value is None else b"=" + value)
                     for blank, name, value in pairs)


def header(fields: HeaderFields, name: bytes) -> Optional[bytes]:
    """The first value of the header ``name`` (any case)."""
    for field_name, value in fields:
        if field_name.lower() == name:
            return value
    return None


def form_charset(fields: HeaderFields) -> Optional[str]:
    """The charset of a form body (UTF-8 unless declared); None when the
    body is no plain URL-encoded form."""
    content_type = header(fields, b"content-type")
    if content_type is None or header(fields, b"content-encoding") not in (None, b"identity"):
        return None
    media, _, parameters = content_type.partition(b";")
    if media.strip().lower() != b"application/x-www-form-urlencoded":
        return None
    for parameter in parameters.split(b";"):
        key, _, value = parameter.strip().partition(b"=")
        if key.lower() == b"charset" and value:
            return value.strip(b"\"'").decode("ascii", "replace")
    return "utf-8"


def plus_style(text: bytes) -> bool:
    """Whether ``text`` writes blanks as '+' (and never as %20)."""
    return b"+" in text and b"%20" not in text


def _params(plugin: Plugin, raw: Sequence[Tuple[bytes, Optional[bytes]]]
            ) -> Tuple[List[Param], Result]:
    if not raw:
        return [], Result.EMPTY_ENTITY_FIELD
    converted, result = plugin.decode(
        Exchange(request_headers=[(name, value or b"") for name, value in raw]))
    params = []
    for (name, value), pair in zip(raw, converted.request_headers):
        # An empty name or value decodes to itself.
        name_ok = pair.name is not None or not name
        value_ok = pair.converted or not value
        shown_name = (pair.name or b"") if name_ok else name
        shown_value = None if value is None else (pair.value or b"") if value_ok else value
        params.append(Param(shown_name, shown_value, name_ok, value_ok, name, value,
                            shown_name, shown_value))
    return params, result


def decode_request(plugin: Plugin, target: bytes, fields: HeaderFields,
                   body: Optional[bytes]) -> DecodedRequest:
    """Decodes a request: its target (path and query), header fields and
    body, as they were sent."""
    _, query, _ = split_target(target)
    charset = form_charset(fields)
    form = split_parameters(body or b"") if charset is not None else []
    headers, result = _params(plugin, [(name, value) for name, value in fields])
    cookie_pairs: List[Tuple[bytes, Optional[bytes]]] = []
    cookie_at: List[Tuple[int, int]] = []
    for index, (name, value) in enumerate(fields):
        if name.lower() == b"cookie":
            for position, (_, cookie, cookie_value) in enumerate(split_cookies(value)):
                cookie_pairs.append((cookie, cookie_value))
                cookie_at.append((index, position))
    cookies, cookie_result = _params(plugin, cookie_pairs)
    parameters, parameters_result = _params(plugin, split_parameters(query or b"") + form)
    query_count = len(split_parameters(query or b""))
    whole = Exchange(request_body=body or b"", search_path=query or b"")
    rest = plugin.decode(whole).result
    return DecodedRequest(
        query=parameters[:query_count], form=parameters[query_count:], headers=headers,
        cookies=cookies, result=result | cookie_result | rest,
        parameters_result=parameters_result, form_charset=charset or "utf-8",
        _query_plus=plus_style(query or b""), _form_plus=plus_style(body or b""),
        _query_count=query_count, _form_count=len(form), _cookie_at=cookie_at)


def _encoded(plugin: Plugin, text: bytes, decoded: bool, plus: bool) -> bytes:
    if not decoded:
        return text  # not URL-encoded text as sent: sent as typed
    encoded = plugin.encode_bytes(text).value or b""
    return encoded.replace(b"%20", b"+") if plus else encoded


def _edit(plugin: Plugin, param: Param, charset: str, plus: bool, where: str,
          problems: List[str]) -> Optional[Tuple[bytes, Optional[bytes]]]:
    """The (name, value) text of an edited parameter; None when it is not
    edited or the edit cannot be applied (then named in ``problems``)."""
    try:
        name_edited, value_edited = param.name_edited(charset), param.value_edited(charset)
    except UnicodeEncodeError as error:
        held = error.object[error.start:error.end]
        problems.append(f"{where}: edited, but {charset} cannot hold {held!r}; sent as it was")
        return None
    if not name_edited and not value_edited:
        return None
    name = (_encoded(plugin, as_bytes(param.name, charset), param.name_decoded, plus)
            if name_edited else param.sent_name)
    value: Optional[bytes] = param.sent_value
    if value_edited:
        value = (None if param.value is None else
                 _encoded(plugin, as_bytes(param.value, charset), param.value_decoded, plus))
    return name, value


def _edit_parameters(plugin: Plugin, params: List[Param], sent: bytes, count: int, charset: str,
                     plus: bool, what: str, problems: List[str]) -> bytes:
    """``sent`` (the query or form text now) with the edits of ``params``."""
    if len(params) != count:
        problems.append(f"{what}: {len(params)} parameters where {count} were decoded; "
                        "adding or removing list elements sends nothing: edit the text instead")
    raw = split_parameters(sent)
    changed = False
    for index, param in enumerate(params[:count]):
        where = f"{what} parameter {index} ({param.sent_name!r})"
        edit = _edit(plugin, param, charset, plus, where, problems)
        if edit is None:
            continue
        if len(raw) != count:
            problems.append(f"{where}: edited, but the text now splits into {len(raw)} "
                            f"parameters, not the {count} it was decoded from; not sent")
            continue
        raw[index] = edit
        changed = True
    return join_parameters(raw) if changed else sent


def encode_request(plugin: Plugin, decoded: DecodedRequest, target: bytes, fields: HeaderFields,
                   body: Optional[bytes]
                   ) -> Tuple[bytes, List[Tuple[bytes, bytes]], Optional[bytes], List[str]]:
    """The request's target, header fields and body with the edits of
    ``decoded`` written into them, and the edits that could not be."""
    problems: List[str] = []
    sent_body = body
    new_fields = list(fields)
    path, query, fragment = split_target(target)
    if query is not None or decoded.query:
        edited = _edit_parameters(plugin, decoded.query, query or b"", decoded._query_count,
                                  "utf-8", decoded._query_plus, "query", problems)
        if query is not None or edited:
            target = path + b"?" + edited + fragment
    if decoded.form or body:
        if form_charset(fields) is not None:
            body = _edit_parameters(plugin, decoded.form, body or b"", decoded._form_count,
                                    decoded.form_charset, decoded._form_plus, "form", problems)
    for index, param in enumerate(decoded.headers[: len(new_fields)]):
        sent = new_fields[index]
        edit = _edit(plugin, param, "utf-8", plus_style(sent[1]), f"header {index} ({sent[0]!r})",
                     problems)
        if edit is not None:
            new_fields[index] = (edit[0], edit[1] or b"")
    _edit_cookies(plugin, decoded, new_fields, problems)
    if len(decoded.headers) != len(fields):
        problems.append(f"headers: {len(decoded.headers)} where {len(fields)} were decoded; "
                        "add or remove headers on the request itself")
    if body != sent_body:
        _follow_body(new_fields, body)
    return target, new_fields, body, problems


def _edit_cookies(plugin: Plugin, decoded: DecodedRequest, fields: List[Tuple[bytes, bytes]],
                  problems: List[str]) -> None:
    for param, (index, position) in zip(decoded.cookies, decoded._cookie_at):
        where = f"cookie {param.sent_name!r}"
        edit = _edit(plugin, param, "utf-8", False, where, problems)
        if edit is None:
            continue
        name, value = fields[index]
        pairs = split_cookies(value)
        if name.lower() != b"cookie" or position >= len(pairs):
            problems.append(f"{where}: edited, but its Cookie header is gone; not sent")
            continue
        pairs[position] = (pairs[position][0], edit[0], edit[1])
        fields[index] = (name, join_cookies(pairs))
    if len(decoded.cookies) != len(decoded._cookie_at):
        problems.append("cookies: elements added or removed send nothing: edit the Cookie header")


def _follow_body(fields: List[Tuple[bytes, bytes]], body: Optional[bytes]) -> None:
    if body is None or header(fields, b"transfer-encoding") is not None:
        return
    for index, (name, value) in enumerate(fields):
        if name.lower() == b"content-length" and value != str(len(body)).encode():
            fields[index] = (name, str(len(body)).encode())
