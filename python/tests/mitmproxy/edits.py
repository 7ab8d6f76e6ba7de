"""An addon that edits what urlencoding_dfe decoded, by the request's path:
/edit changes a query value, a form value, a header and a cookie; /unfit
makes an edit the form's charset cannot hold; anything else is left alone."""

from mitmproxy import http

from urlencoding_dfe.request_edits import DecodedRequest


def request(flow: http.HTTPFlow) -> None:
    decoded = flow.metadata.get("urlencoding")
    if not isinstance(decoded, DecodedRequest):
        return
    if flow.request.path.startswith("/edit"):
        decoded.query[1].value = "thé & co"
        decoded.form[0].value = b"60% off!"
        for header in decoded.headers:
            if header.name == b"X-Name":
                header.value = "Grüße"
        decoded.cookies[1].value = b"a/b"
    elif flow.request.path.startswith("/unfit"):
        decoded.form[0].value = "€"
