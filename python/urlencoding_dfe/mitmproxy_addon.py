"""The plug-in live in mitmproxy (8.1): a content view of the whole exchange
decoded, and, with ``--set urlencoding_edit=true``, each request decoded
into ``flow.metadata["urlencoding"]`` (a
:class:`~urlencoding_dfe.request_edits.DecodedRequest`) for other addons to
edit, and the edits encoded back before the request is sent on.

    mitmdump -s .../urlencoding_dfe/mitmproxy_addon.py -s my_edits.py \\
        --set urlencoding_edit=true

Load it before the addons that edit: they see the decoded request in their
own ``request`` hook. A request it cannot decode is logged and passes as
sent; an edit that cannot be applied is logged as a warning.
"""

from __future__ import annotations

from typing import Any, List, Optional, cast

from mitmproxy import contentviews, ctx, flow, http
from mitmproxy.addonmanager import Loader

from urlencoding_dfe.exchange_text import exchange_lines, results
# Imported under names that are no hook: mitmproxy takes a script's module
# for an addon too, and would call a "load" of it.
from urlencoding_dfe import plugin as _plugin
from urlencoding_dfe.request_edits import DecodedRequest, decode_request, encode_request

METADATA_KEY = "urlencoding"
"""Where a decoded request waits for its edits in ``flow.metadata``."""

OPTION = "urlencoding_edit"


class ExchangeView(contentviews.View):
    """Every part of a flow decoded by the plug-in beside its sent text."""

    name = "URL encoding (whole exchange)"

    def __call__(self, data: bytes, *, content_type: Optional[str] = None,
                 flow: Optional[flow.Flow] = None, http_message: Optional[http.Message] = None,
                 **unknown_metadata: Any) -> contentviews.TViewResult:
        if isinstance(flow, http.HTTPFlow):
            request, response = flow.request, flow.response
            result, parameters, lines = exchange_lines(
                _plugin.load(), request.data.path, request.headers.fields, request.raw_content,
                response.headers.fields if response else (),
                response.raw_content if response else None)
        else:
            result, parameters, lines = exchange_lines(_plugin.load(), b"", (), data, (), None)
        return f"URL encoding: {results(result)}", iter(cast(List[contentviews.base.TViewLine],
                                                              lines))

    def render_priority(self, data: bytes, **metadata: Any) -> float:
        return 0  # chosen, never imposed


class EncodeOut:
    """Last in the chain: writes the edits of a decoded request back."""

    name = "urlencoding_encode_out"

    async def request(self, flow: http.HTTPFlow) -> None:
        decoded = flow.metadata.pop(METADATA_KEY, None)
        if not isinstance(decoded, DecodedRequest):
            return
        # An intercepted flow is edited until it is resumed.
        await flow.wait_for_resume()
        request = flow.request
        try:
            target, fields, body, problems = encode_request(
                _plugin.load(), decoded, request.data.path, request.headers.fields,
                request.raw_content)
        except Exception as error:  # a flow is never broken by us
            ctx.log.warn(f"urlencoding: {request.url}: edits not applied, sent as it was: "
                         f"{error!r}")
            return
        for problem in problems:
            ctx.log.warn(f"urlencoding: {request.url}: {problem}")
        request.data.path = target
        request.headers.fields = tuple(fields)
        request.raw_content = body


class DecodeIn:
    """The content view, the option, and the decoding of each request."""

    def __init__(self) -> None:
        self.view = ExchangeView()

    def load(self, loader: Loader) -> None:
        loader.add_option(OPTION, bool, False,
                          "Decode each request into flow.metadata['urlencoding'] for other "
                          "addons to edit, and encode the edits back before it is sent on.")
        if contentviews.get(self.view.name) is None:  # once, across reloads
            contentviews.add(self.view)

    def running(self) -> None:
        if ctx.master.addons.get(EncodeOut.name) is None:
            ctx.master.addons.add(EncodeOut())

    def done(self) -> None:
        if contentviews.get(self.view.name) is self.view:
            contentviews.remove(self.view)

    def request(self, flow: http.HTTPFlow) -> None:
        if not getattr(ctx.options, OPTION):
            return
        request = flow.request
        try:
            flow.metadata[METADATA_KEY] = decode_request(
                _plugin.load(), request.data.path, request.headers.fields, request.raw_content)
        except Exception as error:  # a flow is never broken by us
            ctx.log.warn(f"urlencoding: {request.url}: not decoded, sent as it was: {error!r}")


addons = [DecodeIn()]
