"""One HTTP exchange as the plug-in sees it, and what a conversion answers."""

from __future__ import annotations

import dataclasses
import enum
from typing import NamedTuple, Optional, Sequence, Tuple, Union

from .result import Result

Bytes = Union[bytes, bytearray, memoryview]
"""What a value may be given as."""


class ConvertedPair(NamedTuple):
    """A list element a conversion answers: its name and value, each
    ``None`` when it did not convert, and whether the value converted.

    It starts like a ``(name, value)`` pair, so a decoded exchange can be
    handed to :func:`encode` as it is."""

    name: Optional[bytes]
    value: Optional[bytes]
    converted: bool


PairLike = Union[Tuple[Optional[Bytes], Optional[Bytes]], ConvertedPair]
"""A list element given to a conversion: ``(name, value)`` or a
:class:`ConvertedPair`; ``None`` stands for an empty name or value."""


@dataclasses.dataclass
class Exchange:
    """The parts of one HTTP exchange, in the plug-in's order, as given to a
    conversion: each field bytes (``b""`` or ``None`` when empty), each
    list a sequence of ``(name, value)`` pairs. ``spare_list`` is never read
    nor filled by a conversion."""

    request_headers: Sequence[PairLike] = ()
    request_cookies: Sequence[PairLike] = ()
    request_body: Optional[Bytes] = b""
    response_headers: Sequence[PairLike] = ()
    spare_list: Sequence[PairLike] = ()
    response_body: Optional[Bytes] = b""
    search_path: Optional[Bytes] = b""
    buffer: Optional[Bytes] = b""
    request_headers_block: Optional[Bytes] = b""
    response_headers_block: Optional[Bytes] = b""


@dataclasses.dataclass
class ConvertedExchange(Exchange):
    """An exchange as a conversion answers it: a field is ``None`` when it
    did not convert (empty or refused), each list element a
    :class:`ConvertedPair`. It can be given to a conversion in turn."""

    request_headers: Sequence[ConvertedPair] = ()
    request_cookies: Sequence[ConvertedPair] = ()
    request_body: Optional[bytes] = None
    response_headers: Sequence[ConvertedPair] = ()
    spare_list: Sequence[ConvertedPair] = ()
    response_body: Optional[bytes] = None
    search_path: Optional[bytes] = None
    buffer: Optional[bytes] = None
    request_headers_block: Optional[bytes] = None
    response_headers_block: Optional[bytes] = None


class Field(enum.Enum):
    """A byte field of :class:`Exchange`, for :func:`decode_bytes` and
    :func:`encode_bytes`; its value is the attribute's name."""

    REQUEST_BODY = "request_body"
    RESPONSE_BODY = "response_body"
    SEARCH_PATH = "search_path"
    BUFFER = "buffer"
    REQUEST_HEADERS_BLOCK = "request_headers_block"
    RESPONSE_HEADERS_BLOCK = "response_headers_block"


class Conversion(NamedTuple):
    """What :func:`decode` and :func:`encode` answer."""

    exchange: ConvertedExchange
    """The converted exchange."""
    result: Result
    """The call's result."""


class ConvertedBytes(NamedTuple):
    """What :func:`decode_bytes` and :func:`encode_bytes` answer."""

    value: Optional[bytes]
    """The converted bytes; ``None`` when they did not convert."""
    result: Result
    """The field's own result: its kind, or the one fault it met."""
