"""The encoding step in process: an intercepted flow is encoded once it is
resumed, with the edits made meanwhile."""

from __future__ import annotations

import asyncio

from mitmproxy.test import taddons, tflow

from urlencoding_dfe import load
from urlencoding_dfe.mitmproxy_addon import METADATA_KEY, DecodeIn, EncodeOut
from urlencoding_dfe.request_edits import DecodedRequest


def test_an_intercepted_flow_takes_the_edits_made_before_it_resumes() -> None:
    async def run() -> bytes:
        flow = tflow.tflow()
        flow.request.path = "/p?q=a%2Fb"
        with taddons.context(DecodeIn()) as context:
            context.options.update(urlencoding_edit=True)
            DecodeIn().request(flow)
            decoded = flow.metadata[METADATA_KEY]
            assert isinstance(decoded, DecodedRequest)
            flow.intercept()
            sending = asyncio.ensure_future(EncodeOut().request(flow))
            await asyncio.sleep(0.05)
            assert not sending.done()  # waits for the resume
            decoded.query[0].value = b"c d"
            flow.resume()
            await sending
        return bytes(flow.request.data.path)
    assert load().decode_bytes(b"x").value == b"x"
    assert asyncio.run(run()) == b"/p?q=c%20d"


def test_without_the_option_nothing_is_decoded() -> None:
    flow = tflow.tflow()
    with taddons.context(DecodeIn()):
        DecodeIn().request(flow)
    assert METADATA_KEY not in flow.metadata
