"""examples/dask_convert.py on a local cluster of two worker processes, over
a few recordings: each entry as dfe-convert --format jsonl reports it."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path
from typing import Any, Dict, List

SOURCE = Path(__file__).resolve().parents[2]
RECORDINGS = [SOURCE / "examples" / "exchange.har"] + [
    SOURCE / "tests" / "fixtures" / "har" / name
    for name in ("chromium-visit.har", "mitmproxy-visit.har", "mitmproxy-latin1.har")]
MEMBERS = ("index", "url", "result", "parametersResult", "requestHeaders", "requestCookies",
           "requestBody", "responseHeaders", "responseBody", "searchPath", "queryString",
           "postData")


def lines(text: str) -> List[Dict[str, Any]]:
    # Only "\n" ends a line: a value may hold U+2028, which splitlines splits at.
    return [json.loads(line) for line in text.split("\n") if line]


def compared(entry: Dict[str, Any]) -> Dict[str, Any]:
    """The members the example writes; of a result its code, of a list
    element its name, value and whether the value converted."""
    kept: Dict[str, Any] = {}
    for member in MEMBERS:
        value = entry.get(member)
        if member in ("result", "parametersResult") and value is not None:
            value = value["code"]
        if member == "postData" and value is not None:
            value = value.get("params")
        if isinstance(value, list):
            value = [{k: element.get(k) for k in ("name", "value", "valueConverted")}
                     for element in value]
        kept[member] = value
    return kept


def test_the_dask_example_converts_as_dfe_convert_does(tmp_path: Path) -> None:
    given = tmp_path / "recordings"
    given.mkdir()
    for recording in RECORDINGS:
        shutil.copy(recording, given)
    run = subprocess.run(
        [sys.executable, str(SOURCE / "examples" / "dask_convert.py"), "--workers", "2",
         "--plugin", os.environ["URLENCODING_DFE_PLUGIN"], str(given), str(tmp_path / "out")],
        capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert f"{len(RECORDINGS)} files on 2 workers" in run.stderr
    for recording in RECORDINGS:
        expected = subprocess.run(
            [os.environ["DFE_CONVERT"], "--plugin", os.environ["URLENCODING_DFE_PLUGIN"],
             "--format", "jsonl", "har", str(recording)],
            capture_output=True, text=True, check=True).stdout
        written = (tmp_path / "out" / (recording.stem + ".jsonl")).read_text(encoding="utf-8")
        ours, theirs = lines(written), lines(expected)
        assert len(ours) == len(theirs) > 0
        for mine, reference in zip(ours, theirs):
            assert compared(mine) == compared(reference), (recording.name, reference["index"])
