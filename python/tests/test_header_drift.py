"""The declarations the Python side calls through (urlencoding_dfe._cdef)
against the C header: a small C program that includes the header and
restates the same functions and callback types (the compiler refuses any
that differ), then prints every size, offset and constant the Python side
assumes."""

from __future__ import annotations

import os
import re
import shlex
import subprocess
from pathlib import Path
from typing import Dict

import pytest

from urlencoding_dfe import FAULT_MASK, Result
from urlencoding_dfe._cdef import CDEF, ENTRY_POINTS
from urlencoding_dfe._ffi import ffi

HEADER_ENVIRONMENT = "URLENCODING_DFE_HEADER"
RECORDS = ("Buffer", "NameValuePair", "ConvertedPair", "Entity",
           "ConversionReporterOperations", "ConversionReporter")


def header() -> Path:
    """``$URLENCODING_DFE_HEADER``, the source tree's, or the installed one."""
    given = os.environ.get(HEADER_ENVIRONMENT)
    candidates = [Path(given)] if given else [
        Path(__file__).resolve().parents[2] / "include" / "urlencoding_dfe.h",
        Path("/usr/include/urlencoding_dfe.h")]
    for candidate in candidates:
        if candidate.is_file():
            return candidate
    pytest.fail(f"no urlencoding_dfe.h at {', '.join(map(str, candidates))} "
                f"(set {HEADER_ENVIRONMENT}, or install liburlencoding-dfe-dev)")


def restated() -> str:
    """The function declarations and callback typedefs of CDEF."""
    statements = re.findall(r"[^;{}]*\([^;{}]*\)\s*;", CDEF)
    kept = [s.strip() for s in statements if "(*shouldReport)" not in s]
    return "\n".join(kept)


def probe_source() -> str:
    lines = ['#include "urlencoding_dfe.h"', "#include <stdio.h>", "#include <stddef.h>",
             restated(), "int main(void) {"]
    for record in RECORDS:
        lines.append(f'printf("sizeof {record} %zu\\n", sizeof({record}));')
        for field, _ in ffi.typeof(record).fields:
            lines.append(f'printf("offsetof {record}.{field} %zu\\n", offsetof({record}, {field}));')
            lines.append(f'printf("sizeof {record}.{field} %zu\\n", '
                         f'sizeof((({record} *)0)->{field}));')
    for enum in ("FieldKind", "FaultCode"):
        for name in ffi.typeof(enum).relements:
            lines.append(f'printf("value {name} %ld\\n", (long){name});')
    lines.append('printf("value DFE_FAULT_MASK %ld\\n", (long)DFE_FAULT_MASK);')
    lines += ["return 0;", "}"]
    return "\n".join(lines) + "\n"


@pytest.fixture(scope="module")
def measured(tmp_path_factory: pytest.TempPathFactory) -> Dict[str, int]:
    work = tmp_path_factory.mktemp("drift")
    (work / "probe.c").write_text(probe_source())
    compiler = shlex.split(os.environ.get("CC", "cc"))
    build = subprocess.run(
        compiler + ["-std=c11", "-Wall", "-Werror", "-pedantic-errors", "-I",
                    str(header().parent), "-o", str(work / "probe"), str(work / "probe.c")],
        capture_output=True, text=True)
    assert build.returncode == 0, "the declarations differ from the header:\n" + build.stderr
    run = subprocess.run([str(work / "probe")], capture_output=True, text=True, check=True)
    found = {}
    for line in run.stdout.splitlines():
        what, name, number = line.split()
        found[f"{what} {name}"] = int(number)
    return found


def test_every_record_has_the_sizes_and_offsets_of_the_header(measured: Dict[str, int]) -> None:
    for record in RECORDS:
        assert measured[f"sizeof {record}"] == ffi.sizeof(record), record
        for field, description in ffi.typeof(record).fields:
            assert measured[f"offsetof {record}.{field}"] == description.offset, field
            assert measured[f"sizeof {record}.{field}"] == ffi.sizeof(description.type), field


def test_every_constant_has_the_value_of_the_header(measured: Dict[str, int]) -> None:
    for enum in ("FieldKind", "FaultCode"):
        for name, value in ffi.typeof(enum).relements.items():
            assert measured[f"value {name}"] == value, name
    assert measured["value DFE_FAULT_MASK"] == FAULT_MASK
    assert f"#define DFE_FAULT_MASK {FAULT_MASK:#X}".replace("0X", "0x") in CDEF


def test_the_result_flags_are_the_header_constants(measured: Dict[str, int]) -> None:
    constants = {key[len("value DFE_"):]: value for key, value in measured.items()
                 if key.startswith("value DFE_") and key != "value DFE_FAULT_MASK"}
    flags = {f"{'FAULT' if m.value & 0x3FF else 'KIND'}_{m.name}": m.value for m in Result}
    assert flags == constants


def test_the_header_declares_nothing_the_declarations_leave_out() -> None:
    text = header().read_text()
    enumerators = set(re.findall(r"^\s*(DFE_(?:KIND|FAULT)_\w+)\s*=", text, re.M))
    declared = set(ffi.typeof("FieldKind").relements) | set(ffi.typeof("FaultCode").relements)
    assert enumerators == declared
    functions = set(re.findall(r"^(?:int32_t|void)\s*\*?\s*(\w+)\(", text, re.M))
    assert functions == set(ENTRY_POINTS)
    assert set(re.findall(r"^typedef struct (\w+) \{", text, re.M)) <= set(RECORDS)


def test_a_declaration_that_differs_is_refused(tmp_path: Path) -> None:
    # The check above only proves something if a wrong restatement fails.
    (tmp_path / "wrong.c").write_text(
        '#include "urlencoding_dfe.h"\nint32_t convertTo(const Entity *input, Entity **output,'
        ' void *hostContext);\nint main(void) { return 0; }\n')
    build = subprocess.run(
        shlex.split(os.environ.get("CC", "cc")) + ["-std=c11", "-I", str(header().parent),
                                                   "-o", str(tmp_path / "wrong"),
                                                   str(tmp_path / "wrong.c")],
        capture_output=True, text=True)
    assert build.returncode != 0
