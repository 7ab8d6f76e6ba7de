"""mitmdump with the addon and an edit script, curl through it to a loopback
origin: the origin receives exactly the edited values and the rest as curl
sent it; without edits, the request as curl sent it."""

from __future__ import annotations

import os
import shutil
import socket
import subprocess
import time
from pathlib import Path
from typing import Iterator, List, Tuple

import pytest

import urlencoding_dfe.mitmproxy_addon
from origin import Origin

HERE = Path(__file__).parent
ADDON = urlencoding_dfe.mitmproxy_addon.__file__
FORM = "application/x-www-form-urlencoded"


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return int(probe.getsockname()[1])


class Proxy:
    def __init__(self, work: Path, *options: str, environment: dict[str, str] = {}) -> None:
        self.port = free_port()
        self.log = work / f"mitmdump-{self.port}.log"
        program = shutil.which("mitmdump")
        assert program, "mitmdump is not installed (Debian package mitmproxy)"
        self.process = subprocess.Popen(
            [program, "--listen-host", "127.0.0.1", "--listen-port", str(self.port),
             "--set", f"confdir={work / 'confdir'}", "-s", ADDON, "-s", str(HERE / "edits.py"),
             *options],
            stdout=self.log.open("wb"), stderr=subprocess.STDOUT,
            env={**os.environ, **environment})
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.2).close()
                break
            except OSError:
                assert self.process.poll() is None, self.log.read_text()
                assert time.monotonic() < deadline, "mitmdump did not listen"
                time.sleep(0.05)

    def output(self) -> str:
        return self.log.read_text()

    def close(self) -> None:
        self.process.terminate()
        self.process.wait(10)


@pytest.fixture
def origin() -> Iterator[Origin]:
    server = Origin()
    yield server
    server.close()


def curl(proxy_port: int, url: str, *arguments: str) -> None:
    program = shutil.which("curl")
    assert program, "curl is not installed (Debian package curl)"
    environment = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
    subprocess.run([program, "-sS", "-o", "/dev/null", "-x", f"http://127.0.0.1:{proxy_port}",
                    url, *arguments], check=True, env=environment, timeout=30)


def as_sent(origin: Origin, url_path: str, *arguments: str) -> bytes:
    """What curl sends for the request, caught by the origin taken as the
    proxy itself, with the request line in the form a proxy sends on."""
    curl(origin.port, f"http://127.0.0.1:{origin.port}{url_path}", *arguments)
    sent = origin.requests.pop()
    prefix = f"http://127.0.0.1:{origin.port}".encode()
    method, _, rest = sent.partition(b" ")
    assert rest.startswith(prefix)
    return method + b" " + rest[len(prefix):]


def through(proxy: Proxy, origin: Origin, url_path: str, *arguments: str) -> bytes:
    curl(proxy.port, f"http://127.0.0.1:{origin.port}{url_path}", *arguments)
    return origin.requests.pop()


def split(request: bytes) -> Tuple[bytes, List[bytes], bytes]:
    head, _, body = request.partition(b"\r\n\r\n")
    line, *fields = head.split(b"\r\n")
    return line, fields, body


REQUEST = ("-H", "X-Name: J%C3%BCrgen+M", "-H", "Accept: text/html",
           "-b", "id=a%2Fb; session=x", "-H", f"Content-Type: {FORM}",
           "--data-raw", "comment=50%25+off%21&name=J%C3%BCrgen&flag")
QUERY = "?a=1&q=caf%C3%A9+au+lait&x=a/b#"


@pytest.fixture
def editing(tmp_path: Path) -> Iterator[Proxy]:
    proxy = Proxy(tmp_path, "--set", "urlencoding_edit=true")
    yield proxy
    proxy.close()


def test_without_edits_the_origin_receives_the_request_as_curl_sent_it(
        editing: Proxy, origin: Origin) -> None:
    for path in ("/keep" + QUERY, "/keep"):
        assert through(editing, origin, path, *REQUEST) == as_sent(origin, path, *REQUEST)
    assert "urlencoding:" not in editing.output()


def test_the_origin_receives_exactly_the_edited_values(editing: Proxy, origin: Origin) -> None:
    path = "/edit" + QUERY
    sent_line, sent_fields, sent_body = split(as_sent(origin, path, *REQUEST))
    line, fields, body = split(through(editing, origin, path, *REQUEST))
    assert line == sent_line.replace(b"q=caf%C3%A9+au+lait", b"q=th%C3%A9+%26+co")
    assert body == b"comment=60%25+off%21&name=J%C3%BCrgen&flag"
    expected = []
    for field in sent_fields:
        if field.startswith(b"X-Name:"):
            field = b"X-Name: Gr%C3%BC%C3%9Fe"
        elif field.startswith(b"Cookie:"):
            field = b"Cookie: id=a%2Fb; session=a%2Fb"
        elif field.startswith(b"Content-Length:"):
            field = b"Content-Length: %d" % len(body)
        expected.append(field)
    assert fields == expected
    assert "urlencoding:" not in editing.output()


def test_an_edit_that_cannot_be_applied_is_logged_and_the_rest_sent(
        editing: Proxy, origin: Origin) -> None:
    arguments = ("-H", f"Content-Type: {FORM}; charset=ISO-8859-1", "--data-raw", "note=tr%E8s")
    assert through(editing, origin, "/unfit", *arguments) == as_sent(origin, "/unfit", *arguments)
    assert ("urlencoding: http://127.0.0.1:%d/unfit: form parameter 0 (b'note'): edited, but "
            "ISO-8859-1 cannot hold '€'; sent as it was" % origin.port) in editing.output()


def test_with_the_option_off_nothing_is_decoded(tmp_path: Path, origin: Origin) -> None:
    proxy = Proxy(tmp_path)
    try:
        assert (through(proxy, origin, "/edit" + QUERY, *REQUEST)
                == as_sent(origin, "/edit" + QUERY, *REQUEST))
    finally:
        proxy.close()


def test_a_plugin_that_does_not_load_leaves_the_flow_as_sent(tmp_path: Path,
                                                             origin: Origin) -> None:
    proxy = Proxy(tmp_path, "--set", "urlencoding_edit=true",
                  environment={"URLENCODING_DFE_PLUGIN": str(tmp_path / "absent.so")})
    try:
        assert (through(proxy, origin, "/edit" + QUERY, *REQUEST)
                == as_sent(origin, "/edit" + QUERY, *REQUEST))
        shown = proxy.output()
        assert "not decoded, sent as it was: OSError(" in shown
        assert f"cannot load the plug-in {tmp_path / 'absent.so'}: " in shown
    finally:
        proxy.close()
