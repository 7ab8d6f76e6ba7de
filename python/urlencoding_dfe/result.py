"""The bits a conversion answers: one kind per part that converted, one fault
per kind of failure seen."""

from __future__ import annotations

import enum

FAULT_MASK = 0x3FF
"""The fault bits (0-9) of a result; the kind bits are 16-25."""


class Result(enum.IntFlag):
    """A conversion's result: the OR of kind and fault bits.

    ``Result(5570944)`` keeps every bit it is given; ``.kinds`` and
    ``.faults`` split it, ``.names`` gives the plug-in's own words.
    """

    CONVERSION_FAILED = 1
    """A name in a list did not convert."""
    FORMAT_NOT_RECOGNIZED = 2
    """Never produced by this plug-in."""
    INTERNAL_ERROR = 4
    """The conversion context was refused, or the call broke inside."""
    WRONG_USAGE = 8
    """No input exchange."""
    ENGINE_FAILED = 16
    """The URL codec gave nothing."""
    INSUFFICIENT_MEMORY = 32
    """An allocation failed."""
    INCORRECT_CONTEXT = 64
    """Never produced by this plug-in."""
    EMPTY_ENTITY_FIELD = 128
    """A field or list was empty."""
    INCORRECT_INPUT_FORMAT = 256
    """Decode input that is not URL-encoded text."""
    UNDEFINED_INPUT_FORMAT = 512
    """Never produced by this plug-in."""

    REQUEST_HEADER = 0x10000
    """The request headers converted (every name)."""
    REQUEST_BODY = 0x20000
    """The request body converted."""
    RESPONSE_HEADER = 0x40000
    """The response headers converted (every name)."""
    RESPONSE_BODY = 0x80000
    """The response body converted."""
    SEARCH_PATH = 0x100000
    """The search path converted."""
    BUFFER = 0x200000
    """The general-purpose buffer converted."""
    REQUEST_COOKIES = 0x400000
    """The request cookies converted (every name)."""
    REQUEST_HEADERS_BLOCK = 0x800000
    """The request header block converted."""
    RESPONSE_HEADERS_BLOCK = 0x1000000
    """The response header block converted."""
    QUERY_PARAMETER_VALUES = 0x2000000
    """Named in reports only; no conversion runs under it."""

    @property
    def faults(self) -> Result:
        """The fault bits alone."""
        return Result(int(self) & FAULT_MASK)

    @property
    def kinds(self) -> Result:
        """The kind bits alone."""
        return Result(int(self) & ~FAULT_MASK)

    @property
    def names(self) -> list[str]:
        """The plug-in's table names of the bits set, kinds first, in its
        table order (" request body ", " DFE empty entity field ")."""
        return [_NAMES[bit] for bit in _ORDER if int(self) & bit]


# The plug-in's report tables, in their row order (the kind of query
# parameter values stands between cookies and the header blocks).
_NAMES = {
    0x10000: " request header ",
    0x20000: " request body ",
    0x40000: " response header ",
    0x80000: " response body ",
    0x100000: " search path ",
    0x200000: " buffer ",
    0x400000: " request cookies ",
    0x2000000: " query parameter values ",
    0x800000: " request headers block ",
    0x1000000: " response headers block ",
    1: " DFE conversion failed ",
    2: " DFE format not recognized ",
    4: " DFE internal error ",
    8: " DFE wrong usage ",
    16: " DFE conversion engine failed ",
    32: " DFE insufficient memory ",
    64: " DFE incorrect context ",
    128: " DFE empty entity field ",
    256: " DFE incorrect input data format ",
    512: " DFE undefined input data format ",
}
_ORDER = tuple(_NAMES)
