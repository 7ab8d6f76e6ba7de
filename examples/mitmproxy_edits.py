"""An addon loaded after urlencoding_dfe's, editing each request as decoded
text; the suite runs it on a decoded request (python/tests/test_examples.py):
mitmdump -s .../urlencoding_dfe/mitmproxy_addon.py -s examples/mitmproxy_edits.py \
--set urlencoding_edit=true"""


def request(flow):
    decoded = flow.metadata["urlencoding"]       # query, form, headers, cookies
    decoded.query[0].value = "thé & co"          # str in the part's charset, or bytes
    decoded.cookies[1].value = b"a/b"
