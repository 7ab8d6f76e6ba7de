"""The host callbacks the plug-in calls: the logger and the reporter.

Each C entry is made once and lives as long as the process, so the plug-in
never calls one that is gone; what it calls on is a Python object looked up
at each call. An exception in the Python code is logged on the
``urlencoding_dfe`` logger and answered as the plug-in expects (nothing for
a log line, "do not report" for the reporter): it never reaches C.
"""

from __future__ import annotations

import logging
from typing import Any, Callable, Optional, Union

from ._ffi import ffi
from .result import Result

LogTarget = Union[Callable[[int, str, str], object], logging.Logger, "logging.LoggerAdapter[Any]"]
"""A logger: ``callable(level, module, message)``, or a :class:`logging.Logger`
(or adapter), which gets level 2 as ERROR and 4 as DEBUG."""

Reporter = Callable[[Result], bool]
"""Asked after every single value's conversion whether its field result is
to be written as a failure report."""

LEVELS = {2: logging.ERROR, 4: logging.DEBUG}
"""The plug-in's levels (2 errors, 4 traces) as :mod:`logging` levels."""

own_log = logging.getLogger("urlencoding_dfe")


def text(message: Any) -> str:
    """A C string the plug-in handed over, as text (bytes that are not
    UTF-8 as backslash escapes)."""
    if message == ffi.NULL:
        return ""
    raw: bytes = ffi.string(message)
    return raw.decode("utf-8", "backslashreplace")


def deliver(target: Optional[LogTarget], level: int, module: str, message: str) -> None:
    """Hands one line to ``target``."""
    if target is None:
        return
    if isinstance(target, (logging.Logger, logging.LoggerAdapter)):
        target.log(LEVELS.get(level, logging.INFO), "%s", message.rstrip("\n"),
                   extra={"dfe_module": module, "dfe_level": level})
    else:
        target(level, module, message)


def _logger_failed(kind: Any, value: BaseException, trace: Any) -> None:
    own_log.error("the host logger raised; its line is dropped",
                  exc_info=(kind, value, trace))


class Logger:
    """The one C logger of a loaded plug-in and the Python target it calls."""

    def __init__(self) -> None:
        self.target: Optional[LogTarget] = None
        self.entry = ffi.callback("LoggerCallback", self._line, onerror=_logger_failed)

    def _line(self, level: int, module: Any, message: Any) -> None:
        deliver(self.target, level, text(module), text(message))


def _reporter_failed(kind: Any, value: BaseException, trace: Any) -> bool:
    own_log.error("the reporter raised; answered: do not report",
                  exc_info=(kind, value, trace))
    return False


def _should_report(reporter: Any, field_result: int) -> bool:
    ask: Reporter = ffi.from_handle(ffi.cast("void **", reporter)[1])
    return bool(ask(Result(field_result)))


_SHOULD_REPORT = ffi.callback("bool(ConversionReporter *, int32_t)", _should_report,
                              onerror=_reporter_failed)
_OPERATIONS = ffi.new("ConversionReporterOperations *", {"shouldReport": _SHOULD_REPORT})


def reporter_object(ask: Optional[Reporter], keep: list[object]) -> Any:
    """A C ConversionReporter whose shouldReport calls ``ask`` (null when
    ``ask`` is None): its operations table, then a handle on ``ask``, which
    ``keep`` holds for the call."""
    if ask is None:
        return ffi.NULL
    if not callable(ask):
        raise TypeError(f"reporter: expected a callable, got {type(ask).__name__}")
    handle = ffi.new_handle(ask)
    record = ffi.new("void *[2]", [_OPERATIONS, handle])
    keep.append(handle)
    keep.append(record)
    return ffi.cast("ConversionReporter *", record)
