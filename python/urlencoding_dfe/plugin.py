"""A loaded plug-in and the conversions and set-up calls it offers."""

from __future__ import annotations

import logging
import os
import threading
from typing import Any, Callable, Dict, List, Optional, Union

from . import _entity
from ._callbacks import LogTarget, Logger, Reporter, reporter_object
from ._cdef import ENTRY_POINTS
from ._ffi import ffi
from .exchange import Bytes, Conversion, ConvertedBytes, Exchange, Field
from .result import Result

SONAME = "liburlencoding_dfe.so.1"
"""The file loaded by default: the soname every 1.x.y provides."""

PLUGIN_ENVIRONMENT = "URLENCODING_DFE_PLUGIN"
"""The environment variable that names another file to load by default."""

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# The C field of each Field, by the member or its name.
_C_FIELD_OF: Dict[object, str] = {}
for _field in Field:
    _C_FIELD_OF[_field] = _C_FIELD_OF[_field.value] = _entity.C_FIELD[_field.value]

_loaded: Dict[str, "Plugin"] = {}
_loading = threading.Lock()


def load(path: Optional[PathLike] = None) -> "Plugin":
    """The plug-in at ``path`` (a file, or a name the dynamic loader looks
    up), by default ``$URLENCODING_DFE_PLUGIN`` or the soname.

    A plug-in stays loaded for the life of the process, as the C hosts keep
    it; loading one name again answers the same object. Raises OSError
    naming the file when it does not load or lacks an entry point."""
    if path is None:
        path = os.environ.get(PLUGIN_ENVIRONMENT) or SONAME
    name = os.fsdecode(path)
    with _loading:
        plugin = _loaded.get(name)
        if plugin is None:
            plugin = _loaded[name] = Plugin(name)
        return plugin


def _open(name: str) -> Any:
    try:
        lib = ffi.dlopen(name)
    except OSError as error:
        raise OSError(f"cannot load the plug-in {name}: {error}") from None
    missing = []
    for entry in ENTRY_POINTS:
        try:
            getattr(lib, entry)
        except AttributeError:
            missing.append(entry)
    if missing:
        raise OSError(f"{name} is not the URL encoding plug-in: it lacks {', '.join(missing)}")
    return lib


def _path_bytes(value: PathLike, where: str) -> bytes:
    if not isinstance(value, (str, bytes, os.PathLike)):
        raise TypeError(f"{where}: expected a path, got {type(value).__name__}")
    raw = os.fsencode(value)
    if b"\0" in raw:
        raise ValueError(f"{where}: a path with a NUL byte")
    return raw


class Plugin:
    """One loaded plug-in; get it with :func:`load`.

    Conversions may run on any number of threads at once, the GIL released
    while the plug-in works; the set-up calls are serialised here."""

    def __init__(self, name: str) -> None:
        self.path = name
        """The file it was loaded from, as given."""
        self._lib = _open(name)
        self._logger = Logger()
        self._setup = threading.Lock()
        self._lib.perProcessInit()

    def _convert(self, call: Callable[..., int], exchange: Exchange,
                 reporter: Optional[Reporter]) -> Conversion:
        keep: List[object] = []
        entity = _entity.build(exchange, keep)
        ask = reporter_object(reporter, keep)
        out = ffi.new("Entity **")
        try:
            code = call(entity, out, ffi.NULL, ask)
            converted = _entity.read(out[0])
        finally:
            # Whatever the result (8 leaves it null), what out holds is ours
            # to release, once, also when reading it raised.
            self._lib.release(out[0])
        return Conversion(converted, Result(code))

    def decode(self, exchange: Exchange, reporter: Optional[Reporter] = None) -> Conversion:
        """Decodes every part of ``exchange`` from URL encoding (``convertTo``)."""
        return self._convert(self._lib.convertTo, exchange, reporter)

    def encode(self, exchange: Exchange, reporter: Optional[Reporter] = None) -> Conversion:
        """Encodes every part of ``exchange`` into URL encoding (``convertFrom``)."""
        return self._convert(self._lib.convertFrom, exchange, reporter)

    def _convert_bytes(self, call: Callable[..., int], data: Bytes, field: Union[Field, str],
                       reporter: Optional[Reporter]) -> ConvertedBytes:
        c_field = _C_FIELD_OF.get(field)
        if c_field is None:
            raise ValueError(f"{field!r} is not a valid Field")
        value = _entity.checked_bytes(data, "data")
        keep: List[object] = []
        entity = ffi.new("Entity *")
        _entity.set_buffer(getattr(entity, c_field), value, keep)
        ask = reporter_object(reporter, keep)
        out = ffi.new("Entity **")
        try:
            code = call(entity, out, ffi.NULL, ask)
            converted = None if out[0] == ffi.NULL else _entity.read_bytes(getattr(out[0], c_field))
        finally:
            self._lib.release(out[0])
        # Every other field was empty: 128 is this one's only when it was.
        if value is not None:
            code &= ~Result.EMPTY_ENTITY_FIELD
        return ConvertedBytes(converted, Result(code))

    def decode_bytes(self, data: Bytes, field: Union[Field, str] = Field.BUFFER,
                     reporter: Optional[Reporter] = None) -> ConvertedBytes:
        """Decodes one value as the ``field`` of an exchange."""
        return self._convert_bytes(self._lib.convertTo, data, field, reporter)

    def encode_bytes(self, data: Bytes, field: Union[Field, str] = Field.BUFFER,
                     reporter: Optional[Reporter] = None) -> ConvertedBytes:
        """Encodes one value as the ``field`` of an exchange."""
        return self._convert_bytes(self._lib.convertFrom, data, field, reporter)

    def set_logger(self, target: Optional[LogTarget]) -> None:
        """Sends the plug-in's lines to ``target`` (``None``: no logging)."""
        if target is not None and not callable(target) and not isinstance(
                target, (logging.Logger, logging.LoggerAdapter)):
            raise TypeError(f"logger: expected a callable or a logging.Logger, "
                            f"got {type(target).__name__}")
        self._logger.target = target
        self._lib.setLoggerCallback(self._logger.entry if target is not None else ffi.NULL)

    def set_configuration_dir(self, directory: PathLike) -> None:
        """Names the directory whose ``extensions/Settings/`` holds the settings."""
        raw = _path_bytes(directory, "directory")
        with self._setup:
            self._lib.setConfigurationDir(raw)

    def set_extension_settings(self, file_name: PathLike) -> None:
        """Loads the INI settings file ``file_name`` of the configuration directory."""
        raw = _path_bytes(file_name, "file_name")
        with self._setup:
            self._lib.setExtensionSettings(raw)
