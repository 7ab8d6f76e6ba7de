"""A million conversions keep no memory: the resident set does not grow."""

from __future__ import annotations

import pytest

import urlencoding_dfe as dfe
from urlencoding_dfe import Exchange


def resident_kib() -> int:
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS in /proc/self/status")


@pytest.mark.slow
def test_a_million_conversions_keep_no_memory(plugin: dfe.Plugin) -> None:
    exchange = Exchange(request_headers=[(b"Accept", b"text%2Fhtml"), (b"X-Bad", b"a b")],
                        request_cookies=[(b"id", b"a%3Db")], request_body=b"q=1&r=J%C3%BCrgen",
                        search_path=b"a+b%21")
    reporter = lambda result: False  # noqa: E731 - a reporter handle each call too

    def run(count: int) -> None:
        for _ in range(count):
            out, result = plugin.decode(exchange, reporter)
            again, _ = plugin.encode(out)
    # The first rounds settle the allocators; after them nothing may stay.
    run(50_000)
    before = resident_kib()
    run(475_000)
    middle = resident_kib()
    run(475_000)
    after = resident_kib()
    # A leak of even 8 bytes a call would be 7 MiB over these calls.
    assert after - before < 4096, (before, middle, after)
    assert after - middle < 2048, (before, middle, after)
