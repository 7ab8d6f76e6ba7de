"""The content view: every part of a flow decoded beside its sent text,
and the calls' results in words."""

from __future__ import annotations

from mitmproxy.test import tflow

from urlencoding_dfe.mitmproxy_addon import ExchangeView


def test_the_view_shows_each_value_decoded_beside_its_sent_text() -> None:
    flow = tflow.tflow(resp=True)
    flow.request.path = "/p?q=caf%C3%A9+au+lait&x=a/b"
    flow.request.headers["Cookie"] = "id=a%2Fb"
    flow.request.headers["Content-Type"] = "application/x-www-form-urlencoded"
    flow.request.content = b"comment=50%25+off%21"
    assert flow.response is not None
    flow.response.content = b"J%C3%BCrgen"
    title, lines = ExchangeView()(b"", flow=flow, http_message=flow.request)
    text = ["".join(str(piece) for _, piece in line) for line in lines]
    assert title.startswith("URL encoding: request header; response header; response body;")
    assert "DFE incorrect input data format" in title
    assert text[0].startswith("exchange: request header;")
    assert text[1] == "parameters: request header; DFE empty entity field"
    assert "q: café au lait    sent as caf%C3%A9+au+lait" in text
    assert "x: a/b    left as sent: not URL-encoded" in text
    assert "comment: 50% off!    sent as 50%25+off%21" in text
    assert "id: a/b    sent as a%2Fb" in text
    at = text.index("response body")
    assert text[at + 1] == "Jürgen"
    at = text.index("request body")
    assert text[at + 1:at + 3] == ["left as sent: not URL-encoded", "comment=50%25+off%21"]


def test_without_a_flow_the_data_is_shown_as_a_body() -> None:
    title, lines = ExchangeView()(b"a%2Fb")
    assert title == "URL encoding: request body; DFE empty entity field"
    assert ["".join(str(piece) for _, piece in line) for line in lines][-1] == "a/b"
