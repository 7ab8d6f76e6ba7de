"""Conversions on many threads at once, the GIL released while the plug-in
works."""

from __future__ import annotations

import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from typing import List

import urlencoding_dfe as dfe
from urlencoding_dfe import Exchange, Result


def test_threads_converting_at_once_each_get_their_own_answer(plugin: dfe.Plugin) -> None:
    def work(n: int) -> None:
        for i in range(300):
            value = f"v{n}-{i} /&".encode()
            encoded = plugin.encode(Exchange(request_headers=[(b"X-N", value)], buffer=value))
            out, result = plugin.decode(encoded.exchange)
            assert result == Result.REQUEST_HEADER | Result.BUFFER | Result.EMPTY_ENTITY_FIELD
            assert out.buffer == value and out.request_headers[0].value == value
    with ThreadPoolExecutor(8) as pool:
        for done in [pool.submit(work, n) for n in range(8)]:
            done.result()


def test_the_gil_is_released_while_the_plugin_converts(plugin: dfe.Plugin) -> None:
    # The reporter is asked after the buffer (first) and after the request
    # body (next). Between the two the plug-in encodes 32 MiB; a counter the
    # main thread steps, yielding the GIL at each step, moves only if the
    # GIL was free meanwhile. The long switch interval keeps the converting
    # thread from handing the GIL over otherwise.
    started = threading.Event()
    stop = threading.Event()
    counter = [0]
    seen: List[int] = []

    def ask(result: Result) -> bool:
        if result == Result.BUFFER:
            seen.append(counter[0])
            started.set()
        elif result == Result.REQUEST_BODY:
            seen.append(counter[0])
            stop.set()
        return False

    def convert() -> None:
        plugin.encode(Exchange(buffer=b"x", request_body=bytes(range(256)) * (1 << 17)),
                      reporter=ask)
        stop.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100.0)
    try:
        worker = threading.Thread(target=convert)
        worker.start()
        started.wait()
        while not stop.is_set():
            counter[0] += 1
            time.sleep(0)
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert len(seen) == 2
    assert seen[1] > seen[0]


def test_a_logger_swapped_while_threads_convert_loses_nothing(plugin: dfe.Plugin) -> None:
    counts = [0, 0]
    plugin.set_logger(lambda *line: counts.__setitem__(0, counts[0] + 1))
    try:
        def work() -> None:
            for _ in range(500):
                plugin.encode_bytes(b"a")

        def swap() -> None:
            for i in range(200):
                plugin.set_logger(lambda *line: counts.__setitem__(i % 2, counts[i % 2] + 1))
        with ThreadPoolExecutor(5) as pool:
            futures = [pool.submit(work) for _ in range(4)] + [pool.submit(swap)]
            for done in futures:
                done.result()
    finally:
        plugin.set_logger(None)
    # One trace line per encode, to whichever logger was in place.
    assert counts[0] + counts[1] == 2000
