"""Python host of the URL encoding plug-in ``liburlencoding_dfe.so.1``.

The functions here use the plug-in :func:`load` gives by default (the
soname, or ``$URLENCODING_DFE_PLUGIN``), loaded at their first call::

    import urlencoding_dfe as dfe
    dfe.decode_bytes(b"caf%C3%A9+au+lait").value      # b'caf\\xc3\\xa9 au lait'
    out, result = dfe.decode(dfe.Exchange(request_cookies=[(b"id", b"a%2Fb")]))
"""

from __future__ import annotations

from typing import Optional, Union

from ._callbacks import LogTarget, Reporter
from .exchange import (Bytes, Conversion, ConvertedBytes, ConvertedExchange, ConvertedPair,
                       Exchange, Field, PairLike)
from .plugin import PLUGIN_ENVIRONMENT, SONAME, PathLike, Plugin, load
from .result import FAULT_MASK, Result

__all__ = [
    "Bytes", "Conversion", "ConvertedBytes", "ConvertedExchange", "ConvertedPair", "Exchange",
    "FAULT_MASK", "Field", "LogTarget", "PLUGIN_ENVIRONMENT", "PairLike", "PathLike", "Plugin", "Reporter",
    "Result", "SONAME", "decode", "decode_bytes", "encode", "encode_bytes", "load",
    "set_configuration_dir", "set_extension_settings", "set_logger",
]


def decode(exchange: Exchange, reporter: Optional[Reporter] = None) -> Conversion:
    """Decodes every part of ``exchange`` from URL encoding: the decoded
    exchange and the call's :class:`Result`."""
    return load().decode(exchange, reporter)


def encode(exchange: Exchange, reporter: Optional[Reporter] = None) -> Conversion:
    """Encodes every part of ``exchange`` into URL encoding: the encoded
    exchange and the call's :class:`Result`."""
    return load().encode(exchange, reporter)


def decode_bytes(data: Bytes, field: Union[Field, str] = Field.BUFFER,
                 reporter: Optional[Reporter] = None) -> ConvertedBytes:
    """Decodes one value, as the ``field`` of an exchange: its bytes
    (``None`` when refused) and the field's :class:`Result`."""
    return load().decode_bytes(data, field, reporter)


def encode_bytes(data: Bytes, field: Union[Field, str] = Field.BUFFER,
                 reporter: Optional[Reporter] = None) -> ConvertedBytes:
    """Encodes one value, as the ``field`` of an exchange."""
    return load().encode_bytes(data, field, reporter)


def set_logger(target: Optional[LogTarget]) -> None:
    """Sends the plug-in's log lines to ``target``: a callable taking
    ``(level, module, message)`` or a :class:`logging.Logger`; ``None``
    switches logging off."""
    load().set_logger(target)


def set_configuration_dir(directory: PathLike) -> None:
    """Names the configuration directory (``setConfigurationDir``)."""
    load().set_configuration_dir(directory)


def set_extension_settings(file_name: PathLike) -> None:
    """Loads ``<configuration dir>/extensions/Settings/<file_name>``
    (``setExtensionSettings``)."""
    load().set_extension_settings(file_name)
