#!/usr/bin/env python3
"""Decodes a directory of HAR recordings on Dask's distributed scheduler,
one task per file, on a local cluster of worker processes, each converting
with the plug-in through urlencoding_dfe.

    python3 examples/dask_convert.py [--workers N] [--plugin FILE] IN_DIR OUT_DIR

Each IN_DIR/NAME.har becomes OUT_DIR/NAME.jsonl: one object per entry, with
the members `dfe-convert --format jsonl` writes for the calls' results, the
converted lists and fields, and the query and form parameters (a value
that did not convert is null; bytes that are not UTF-8 are {"base64": ...}).
"""

from __future__ import annotations

import argparse
import base64
import json
import os
import sys
from pathlib import Path
from typing import Any, Dict, List, Optional, Tuple

import urlencoding_dfe as dfe

Pairs = List[Tuple[bytes, bytes]]


def raw(text: Optional[str]) -> bytes:
    """A HAR string as the bytes it stands for: the escapes \\udc80-\\udcff
    a proxy writes for bytes that are not UTF-8 give those bytes back."""
    if text is None:
        return b""
    try:
        return text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        return text.encode("utf-8", "replace")


def shown(data: Optional[bytes]) -> Any:
    if data is None:
        return None
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return {"base64": base64.b64encode(data).decode("ascii")}


def pairs(records: List[Dict[str, Any]]) -> Pairs:
    return [(raw(r.get("name")), raw(r.get("value"))) for r in records]


def split(text: bytes) -> Pairs:
    if not text:
        return []
    found = []
    for piece in text.split(b"&"):
        name, _, value = piece.partition(b"=")
        found.append((name, value))
    return found


def listed(given: Pairs, converted: List[dfe.ConvertedPair]) -> Optional[List[Dict[str, Any]]]:
    if not given:
        return None  # as dfe-convert writes an empty list
    return [{"name": shown(pair.name) if name else "",
             "value": shown(pair.value) if value else "",
             "valueConverted": pair.converted}
            for (name, value), pair in zip(given, converted)]


def is_form(post: Dict[str, Any]) -> bool:
    media = (post.get("mimeType") or "").split(";")[0].strip().lower()
    return media == "application/x-www-form-urlencoded"


def body_of(content: Dict[str, Any]) -> bytes:
    encoding = content.get("encoding")
    if encoding == "base64":
        return base64.b64decode(content.get("text") or "")
    if encoding is not None:
        return b""  # an encoding the recording does not say how to undo
    return raw(content.get("text"))


def convert_entry(index: int, entry: Dict[str, Any]) -> Dict[str, Any]:
    request, response = entry["request"], entry.get("response") or {}
    url = raw(request.get("url"))
    query = url.split(b"#")[0].partition(b"?")[2] if b"?" in url.split(b"#")[0] else None
    post = request.get("postData") or {}
    request_headers, response_headers = pairs(request["headers"]), pairs(response.get("headers", []))
    cookies = pairs(request.get("cookies", []))
    exchange = dfe.Exchange(
        request_headers=request_headers, request_cookies=cookies,
        request_body=raw(post.get("text")), response_headers=response_headers,
        response_body=body_of(response.get("content") or {}), search_path=query,
        request_headers_block=b"\r\n".join(n + b": " + v for n, v in request_headers),
        response_headers_block=b"\r\n".join(n + b": " + v for n, v in response_headers))
    out, result = dfe.decode(exchange)
    # Parameters from the raw text; the recorded lists only without it.
    query_params = split(query) if query is not None else pairs(request.get("queryString", []))
    form_params: Pairs = []
    if post and is_form(post):
        form_params = split(raw(post["text"])) if post.get("text") else pairs(post.get("params", []))
    converted: List[dfe.ConvertedPair] = []
    parameters_result = None
    if query_params or form_params:
        parameters, code = dfe.decode(dfe.Exchange(request_headers=query_params + form_params))
        converted, parameters_result = list(parameters.request_headers), {"code": int(code)}
    report: Dict[str, Any] = {
        "index": index, "url": request.get("url"),
        "result": {"code": int(result)}, "parametersResult": parameters_result,
        "requestHeaders": listed(request_headers, list(out.request_headers)),
        "requestCookies": listed(cookies, list(out.request_cookies)),
        "requestBody": shown(out.request_body),
        "responseHeaders": listed(response_headers, list(out.response_headers)),
        "responseBody": shown(out.response_body), "searchPath": shown(out.search_path),
        "queryString": listed(query_params, converted[: len(query_params)]) or [],
    }
    if post:
        report["postData"] = {"params": listed(form_params, converted[len(query_params):]) or []}
    return report


def convert_file(source: str, target: str) -> int:
    """One task: every entry of the HAR file ``source`` into ``target``."""
    with open(source, encoding="utf-8-sig") as recording:
        entries = json.load(recording)["log"]["entries"]
    with open(target, "w", encoding="utf-8") as out:
        for index, entry in enumerate(entries):
            out.write(json.dumps(convert_entry(index, entry), ensure_ascii=False) + "\n")
    return len(entries)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--workers", type=int, default=2, help="worker processes (default 2)")
    parser.add_argument("--plugin", help="the plug-in file for every worker")
    parser.add_argument("input", type=Path)
    parser.add_argument("output", type=Path)
    arguments = parser.parse_args()
    if arguments.plugin:
        # The workers are started after this, with this environment.
        os.environ[dfe.PLUGIN_ENVIRONMENT] = os.path.abspath(arguments.plugin)
    sources = sorted(arguments.input.glob("*.har"))
    arguments.output.mkdir(parents=True, exist_ok=True)

    from dask.distributed import Client, LocalCluster
    # distributed 2022.12 leaves these two unannotated.
    with LocalCluster(n_workers=arguments.workers, threads_per_worker=1,  # type: ignore[no-untyped-call]
                      processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:  # type: ignore[no-untyped-call]
        futures = client.map(convert_file, [str(s) for s in sources],
                             [str(arguments.output / (s.stem + ".jsonl")) for s in sources])
        counts = client.gather(futures)
        workers = {w["name"] for w in client.scheduler_info()["workers"].values()}
    for source, count in zip(sources, counts):
        print(f"{source.name}: {count} entries", file=sys.stderr)
    print(f"{len(sources)} files on {len(workers)} workers", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
