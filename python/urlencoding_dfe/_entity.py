"""An Exchange laid out as the C Entity the plug-in reads, and the Entity it
answers read back into an Exchange."""

from __future__ import annotations

from typing import Any, List, Optional, Sequence

from ._ffi import ffi
from .exchange import Bytes, ConvertedExchange, ConvertedPair, Exchange, PairLike

BUFFER_MAX = 0xFFFFFFFF
"""The most bytes a Buffer holds (its length is 32 bits)."""

# Python attribute and C field, in the Entity's order.
LISTS = (
    ("request_headers", "requestHeaders"),
    ("request_cookies", "requestCookies"),
    ("response_headers", "responseHeaders"),
    ("spare_list", "spareList"),
)
BUFFERS = (
    ("request_body", "requestBody"),
    ("response_body", "responseBody"),
    ("search_path", "searchPath"),
    ("buffer", "buffer"),
    ("request_headers_block", "requestHeadersBlock"),
    ("response_headers_block", "responseHeadersBlock"),
)
C_FIELD = dict(BUFFERS)


def checked_bytes(value: object, where: str) -> Optional[Bytes]:
    """``value`` when it is bytes a Buffer can hold (``None`` when empty);
    a TypeError or ValueError naming ``where`` otherwise."""
    if value is None:
        return None
    if isinstance(value, (bytes, bytearray)):
        size = len(value)
    elif isinstance(value, memoryview):
        if not value.c_contiguous:
            raise ValueError(f"{where}: a memoryview that is not contiguous")
        size = value.nbytes
    elif isinstance(value, str):
        raise TypeError(f"{where}: expected bytes, got str (encode it first)")
    else:
        raise TypeError(f"{where}: expected bytes, got {type(value).__name__}")
    if size > BUFFER_MAX:
        raise ValueError(f"{where}: {size} bytes, more than a Buffer holds ({BUFFER_MAX})")
    return value if size else None


def set_buffer(buffer: Any, value: Optional[Bytes], keep: List[object]) -> None:
    """Points the C ``buffer`` at ``value``'s own bytes (no copy); ``keep``
    holds them until the call is over."""
    if value is None:
        return
    data = ffi.from_buffer("uint8_t[]", value)
    keep.append(data)
    buffer.data = data
    buffer.length = len(data)


def _pairs(value: object, where: str) -> Sequence[PairLike]:
    if isinstance(value, (str, bytes, bytearray, memoryview, dict)) or not isinstance(
        value, (list, tuple)
    ):
        raise TypeError(
            f"{where}: expected a list of (name, value) pairs, got {type(value).__name__}"
        )
    for index, pair in enumerate(value):
        if not isinstance(pair, (tuple, list)) or (
            len(pair) != 2 and not isinstance(pair, ConvertedPair)
        ):
            shape = f"of {len(pair)}" if isinstance(pair, (tuple, list)) else ""
            raise TypeError(
                f"{where}[{index}]: expected a (name, value) pair, got "
                f"{type(pair).__name__} {shape}".rstrip()
            )
    return value


def _set_list(entity: Any, c_field: str, pairs: Sequence[PairLike], where: str,
              keep: List[object]) -> None:
    if not pairs:
        return
    records = ffi.new("NameValuePair[]", len(pairs))
    pointers = ffi.new("NameValuePair *[]", len(pairs) + 1)
    keep.append(records)
    keep.append(pointers)
    for index, pair in enumerate(pairs):
        record = records[index]
        set_buffer(record.name, checked_bytes(pair[0], f"{where}[{index}] name"), keep)
        set_buffer(record.value, checked_bytes(pair[1], f"{where}[{index}] value"), keep)
        pointers[index] = records + index
    setattr(entity, c_field, pointers)


def build(exchange: Exchange, keep: List[object]) -> Any:
    """A new C Entity of ``exchange``, every value checked before any of it
    reaches C; ``keep`` holds what it points to."""
    if not isinstance(exchange, Exchange):
        raise TypeError(f"expected an Exchange, got {type(exchange).__name__}")
    entity = ffi.new("Entity *")
    keep.append(entity)
    for name, c_field in BUFFERS:
        set_buffer(getattr(entity, c_field), checked_bytes(getattr(exchange, name), name), keep)
    for name, c_field in LISTS:
        _set_list(entity, c_field, _pairs(getattr(exchange, name), name), name, keep)
    return entity


def read_bytes(buffer: Any) -> Optional[bytes]:
    """A copy of an output Buffer's bytes; ``None`` for the empty value
    (null data) a field that did not convert is left with."""
    if buffer.data == ffi.NULL:
        return None
    copy: bytes = ffi.buffer(buffer.data, buffer.length)[:]
    return copy


def _read_list(pairs: Any) -> List[ConvertedPair]:
    converted: List[ConvertedPair] = []
    if pairs == ffi.NULL:
        return converted
    index = 0
    while pairs[index] != ffi.NULL:
        record = ffi.cast("ConvertedPair *", pairs[index])
        converted.append(
            ConvertedPair(read_bytes(record.name), read_bytes(record.value),
                          bool(record.valueConverted))
        )
        index += 1
    return converted


def read(entity: Any) -> ConvertedExchange:
    """The exchange of an output Entity, copied out of it."""
    exchange = ConvertedExchange()
    if entity == ffi.NULL:
        for name, _ in LISTS:
            setattr(exchange, name, [])
        return exchange
    for name, c_field in BUFFERS:
        setattr(exchange, name, read_bytes(getattr(entity, c_field)))
    for name, c_field in LISTS:
        setattr(exchange, name, _read_list(getattr(entity, c_field)))
    return exchange
