"""The examples the documents show, run: the module's tour and an addon's
edit of a decoded request."""

from __future__ import annotations

import importlib.util
import os
import pathlib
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
    spec = importlib.util.spec_from_file_location("mitmproxy_edits", EXAMPLES / "mitmproxy_edits.py")
    assert spec is not None and spec.loader is not None
    addon = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(addon)
    target, fields = b"/p?q=a+b&n=1", [(b"Host", b"h"), (b"Cookie", b"id=1; path=x%2Fy")]
    decoded = decode_request(plugin, target, fields, None)
    addon.request(types.SimpleNamespace(metadata={"urlencoding": decoded}))
    sent, sent_fields, _, problems = encode_request(plugin, decoded, target, fields, None)
    assert sent == b"/p?q=th%C3%A9+%26+co&n=1"
    assert sent_fields[1] == (b"Cookie", b"id=1; path=a%2Fb")
    assert problems == []
