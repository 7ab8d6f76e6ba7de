"""The logger and the reporter: what they receive, and that one that raises
never reaches C."""

from __future__ import annotations

import logging
from typing import List

import pytest

import urlencoding_dfe as dfe
from urlencoding_dfe import Exchange, Result

from conftest import Line

MODULE = "URL encoding DFE"


def test_the_logger_receives_each_line_with_level_and_module(
        plugin: dfe.Plugin, lines: List[Line]) -> None:
    plugin.encode_bytes(b"x")
    assert len(lines) == 1
    level, module, message = lines[0]
    assert (level, module) == (4, MODULE)
    assert message.startswith("(common code) convertFrom: transformEntity address: [")
    assert message.endswith("].\n")


def test_a_reported_field_writes_its_failure_report(plugin: dfe.Plugin, lines: List[Line]) -> None:
    result = plugin.decode_bytes(b"ab\n", dfe.Field.REQUEST_BODY,
                                 reporter=lambda r: bool(r & Result.INCORRECT_INPUT_FORMAT))
    assert result == (None, Result.INCORRECT_INPUT_FORMAT)
    assert lines == [(2, MODULE,
                      "Conversion of  request body  failed. Fault(s):  DFE incorrect input data "
                      "format . \nStart dump of original buffer( maximum 200 bytes ) in "
                      "hexadecimal and text formats: \n61 62 0A \nab.\nEnd dump of original "
                      "buffer.\n")]


def test_the_reporter_is_asked_for_names_and_values_under_the_list_kind(
        plugin: dfe.Plugin) -> None:
    asked: List[Result] = []

    def ask(result: Result) -> bool:
        asked.append(result)
        return False
    plugin.decode(Exchange(request_cookies=[(b"a b", b"c%2F")]), reporter=ask)
    assert asked[6:] == [Result.INCORRECT_INPUT_FORMAT, Result.REQUEST_COOKIES]
    assert asked[:6] == [Result.EMPTY_ENTITY_FIELD] * 6


def test_a_logging_logger_gets_errors_and_traces_at_their_levels(
        plugin: dfe.Plugin, caplog: pytest.LogCaptureFixture) -> None:
    target = logging.getLogger("test.dfe")
    with caplog.at_level(logging.DEBUG, logger="test.dfe"):
        plugin.set_logger(target)
        try:
            plugin.encode_bytes(b"x", reporter=lambda r: r == Result.BUFFER)
        finally:
            plugin.set_logger(None)
    records = [r for r in caplog.records if r.name == "test.dfe"]
    assert [r.levelno for r in records] == [logging.DEBUG, logging.ERROR]
    assert records[0].getMessage().startswith("(common code) convertFrom")
    assert not records[0].getMessage().endswith("\n")
    assert records[1].getMessage().startswith("Conversion of  buffer  failed.")
    assert records[1].dfe_module == MODULE and records[1].dfe_level == 2  # type: ignore[attr-defined]


def test_no_logger_means_no_lines(plugin: dfe.Plugin) -> None:
    seen: List[Line] = []
    plugin.set_logger(lambda *line: seen.append(line))  # type: ignore[arg-type]
    plugin.set_logger(None)
    plugin.encode_bytes(b"x")
    assert seen == []


def test_a_logger_that_raises_is_logged_and_the_conversion_goes_on(
        plugin: dfe.Plugin, caplog: pytest.LogCaptureFixture) -> None:
    def broken(level: int, module: str, message: str) -> None:
        raise RuntimeError("logger broke")
    plugin.set_logger(broken)
    try:
        with caplog.at_level(logging.ERROR, logger="urlencoding_dfe"):
            assert plugin.encode_bytes(b"a b") == (b"a%20b", Result.BUFFER)
    finally:
        plugin.set_logger(None)
    failures = [r for r in caplog.records if r.name == "urlencoding_dfe"]
    assert len(failures) == 1
    assert failures[0].getMessage() == "the host logger raised; its line is dropped"
    assert failures[0].exc_info is not None and "logger broke" in str(failures[0].exc_info[1])


def test_a_reporter_that_raises_is_answered_do_not_report(
        plugin: dfe.Plugin, lines: List[Line], caplog: pytest.LogCaptureFixture) -> None:
    def broken(result: Result) -> bool:
        raise ValueError("reporter broke")
    with caplog.at_level(logging.ERROR, logger="urlencoding_dfe"):
        out, result = plugin.decode(Exchange(buffer=b"a%2Fb", request_body=b"x y"),
                                    reporter=broken)
    assert (out.buffer, out.request_body) == (b"a/b", None)
    assert result == Result.BUFFER | Result.INCORRECT_INPUT_FORMAT | Result.EMPTY_ENTITY_FIELD
    assert [line for line in lines if line[0] == 2] == []  # nothing was reported
    failures = [r for r in caplog.records if r.name == "urlencoding_dfe"]
    assert len(failures) == 6
    assert all(r.getMessage() == "the reporter raised; answered: do not report" for r in failures)


def test_a_message_that_is_not_utf8_is_shown_escaped() -> None:
    from urlencoding_dfe._callbacks import text
    from urlencoding_dfe._ffi import ffi
    assert text(ffi.new("char[]", b"caf\xe9\n")) == "caf\\xe9\n"
    assert text(ffi.NULL) == ""


def test_result_names_follow_the_plugin_tables() -> None:
    result = Result(5570944)
    assert result.names == [" request header ", " response header ", " search path ",
                            " request cookies ", " DFE empty entity field ",
                            " DFE incorrect input data format "]
    assert result.kinds == (Result.REQUEST_HEADER | Result.RESPONSE_HEADER | Result.SEARCH_PATH
                            | Result.REQUEST_COOKIES)
    assert result.faults == Result.EMPTY_ENTITY_FIELD | Result.INCORRECT_INPUT_FORMAT
    assert Result(0x2000000 | 0x800000).names == [" query parameter values ",
                                                  " request headers block "]


def test_kinds_and_faults_split_at_bit_ten() -> None:
    result = Result(0x200 | 0x10000)
    assert result.kinds == Result.REQUEST_HEADER
    assert result.faults == Result.UNDEFINED_INPUT_FORMAT
