"""Times urlencoding_dfe beside urllib.parse on the same bytes: one 64-byte
value, one 1 MiB body, and a typical exchange (20 request headers, 5
cookies, 15 response headers, a 2 KiB form body, a query string), decoding
and encoding. Prints a Markdown table of microseconds per call, medians of
5 runs of at least 0.2 s each.

    PYTHONPATH=python URLENCODING_DFE_PLUGIN=build/src/liburlencoding_dfe.so.1 \\
        python3 bench/python/urllib_beside.py
"""

from __future__ import annotations

import random
import statistics
import timeit
from typing import Callable, List, Tuple
from urllib.parse import quote_from_bytes, unquote_to_bytes

import urlencoding_dfe as dfe

Pairs = List[Tuple[bytes, bytes]]


def urllib_decode(value: bytes) -> bytes:
    return unquote_to_bytes(value.replace(b"+", b"%20"))


def urllib_encode(value: bytes) -> bytes:
    return quote_from_bytes(value, safe="").encode()


def text(rng: random.Random, size: int) -> bytes:
    alphabet = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_./=&%?"
    return bytes(rng.choice(alphabet) for _ in range(size))


def typical(rng: random.Random) -> dfe.Exchange:
    def pairs(count: int, prefix: bytes) -> Pairs:
        return [(prefix + b"-%d" % i, text(rng, 30)) for i in range(count)]
    return dfe.Exchange(request_headers=pairs(20, b"X-Request"),
                        request_cookies=pairs(5, b"cookie"), request_body=text(rng, 2048),
                        response_headers=pairs(15, b"X-Response"),
                        search_path=text(rng, 120))


def encoded(exchange: dfe.Exchange) -> dfe.Exchange:
    return dfe.encode(exchange).exchange


def values(exchange: dfe.Exchange) -> List[bytes]:
    found = [exchange.request_body, exchange.search_path]
    for name in ("request_headers", "request_cookies", "response_headers"):
        for pair in getattr(exchange, name):
            found += [pair[0], pair[1]]
    return [bytes(v) for v in found if v]


def microseconds(call: Callable[[], object]) -> float:
    timer = timeit.Timer(call)
    number, _ = timer.autorange()
    number = max(number, 1)
    while timer.timeit(number) < 0.2:
        number *= 2
    return statistics.median(timer.timeit(number) / number * 1e6 for _ in range(5))


def main() -> None:
    rng = random.Random(26)
    # No NUL in the body: a decode ends at the first one.
    small, body = text(rng, 64), bytes(rng.randrange(1, 256) for _ in range(1 << 20))
    exchange = typical(rng)
    exchange_encoded = encoded(exchange)
    small_encoded, body_encoded = urllib_encode(small), urllib_encode(body)
    plain, escaped = values(exchange), values(exchange_encoded)
    rows = [
        ("decode 64 B", lambda: dfe.decode_bytes(small_encoded),
         lambda: urllib_decode(small_encoded)),
        ("encode 64 B", lambda: dfe.encode_bytes(small), lambda: urllib_encode(small)),
        ("decode 1 MiB", lambda: dfe.decode_bytes(body_encoded, dfe.Field.RESPONSE_BODY),
         lambda: urllib_decode(body_encoded)),
        ("encode 1 MiB", lambda: dfe.encode_bytes(body, dfe.Field.RESPONSE_BODY),
         lambda: urllib_encode(body)),
        ("decode typical exchange", lambda: dfe.decode(exchange_encoded),
         lambda: [urllib_decode(v) for v in escaped]),
        ("encode typical exchange", lambda: dfe.encode(exchange),
         lambda: [urllib_encode(v) for v in plain]),
    ]
    print("| call | urlencoding_dfe (µs) | urllib.parse (µs) | urlencoding_dfe / urllib |")
    print("|---|---|---|---|")
    for name, ours, theirs in rows:
        a, b = microseconds(ours), microseconds(theirs)
        print(f"| {name} | {a:.2f} | {b:.2f} | {a / b:.3g}x |")


if __name__ == "__main__":
    main()
