"""A loopback origin over http.server that keeps the bytes of every request
exactly as they arrived."""

from __future__ import annotations

import http.server
import io
import threading
from typing import Any, List


class _Recording(io.RawIOBase):
    """A reader that keeps a copy of every byte read through it."""

    def __init__(self, inner: Any, seen: bytearray) -> None:
        self.inner, self.seen = inner, seen

    def readable(self) -> bool:
        return True

    def readinto(self, buffer: Any) -> int:
        data = self.inner.recv(len(buffer))
        buffer[: len(data)] = data
        self.seen += data
        return len(data)


class Origin(http.server.ThreadingHTTPServer):
    """Answers every request 200 and keeps its bytes in ``requests``."""

    def __init__(self) -> None:
        super().__init__(("127.0.0.1", 0), _Handler)
        self.requests: List[bytes] = []
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def port(self) -> int:
        return int(self.server_address[1])

    def close(self) -> None:
        self.shutdown()
        self.server_close()


class _Handler(http.server.BaseHTTPRequestHandler):
    server: Origin

    def setup(self) -> None:
        super().setup()
        self.seen = bytearray()
        self.rfile = io.BufferedReader(_Recording(self.connection, self.seen), 1)

    def _answer(self) -> None:
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.server.requests.append(bytes(self.seen))
        del self.seen[:]
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    do_GET = do_POST = do_PUT = _answer

    def log_message(self, format: str, *args: Any) -> None:
        pass
