"""The examples the documents show, run: the module's tour and an addon's
edit of a decoded request."""

from __future__ import annotations

import os
import pathlib
import runpy
import subprocess
import sys
import types

import urlencoding_dfe as dfe
from urlencoding_dfe.request_edits import decode_request, encode_request

# The source tree's examples/, or where a test run outside it copied them.
EXAMPLES = pathlib.Path(os.environ.get("URLENCODING_DFE_EXAMPLES",
                                       pathlib.Path(__file__).resolve().parents[2] / "examples"))


def test_the_module_tour_runs() -> None:
    run = subprocess.run([sys.executable, str(EXAMPLES / "python_usage.py")],
                         capture_output=True, text=True, env=dict(os.environ), check=False)
    assert run.returncode == 0, run.stderr
    assert "request header" in run.stdout


def test_the_addon_edit_reaches_the_request(plugin: dfe.Plugin) -> None:
    request = runpy.run_path(str(EXAMPLES / "mitmproxy_edits.py"))["request"]
    target, fields = b"/p?q=a+b&n=1", [(b"Host", b"h"), (b"Cookie", b"id=1; path=x%2Fy")]
    decoded = decode_request(plugin, target, fields, None)
    request(types.SimpleNamespace(metadata={"urlencoding": decoded}))
    sent, sent_fields, _, problems = encode_request(plugin, decoded, target, fields, None)
    assert sent == b"/p?q=th%C3%A9+%26+co&n=1"
    assert sent_fields[1] == (b"Cookie", b"id=1; path=a%2Fb")
    assert problems == []
