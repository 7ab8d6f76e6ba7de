"""The Python module in a few lines, run by the test suite as it stands in
docs/python.md: PYTHONPATH=python URLENCODING_DFE_PLUGIN=build/src/liburlencoding_dfe.so.1
python3 examples/python_usage.py"""
import logging
import urlencoding_dfe as dfe

plain = dfe.decode_bytes(b"caf%C3%A9+au+lait")
assert plain.value == "café au lait".encode() and plain.result == dfe.Result.BUFFER
assert dfe.decode_bytes(b"a b").result == dfe.Result.INCORRECT_INPUT_FORMAT
assert dfe.encode_bytes(b"50% off!", dfe.Field.REQUEST_BODY).value == b"50%25%20off%21"

out, result = dfe.decode(dfe.Exchange(
    request_headers=[(b"Accept", b"text/html"), (b"X-Name", b"J%C3%BCrgen")],
    request_cookies=[(b"id", b"a%2Fb")], search_path=b"q%3Da+b"))
assert out.request_headers[1] == dfe.ConvertedPair(b"X-Name", "Jürgen".encode(), True)
assert out.request_headers[0] == dfe.ConvertedPair(b"Accept", None, False)
print(result.kinds, result.faults, result.names)
again, _ = dfe.encode(out)                      # a converted exchange converts in turn

dfe.set_logger(logging.getLogger("dfe"))        # or any callable(level, module, message)
dfe.decode(dfe.Exchange(request_body=b"a b"),    # a failure report for each fault
           reporter=lambda r: bool(r.faults & ~dfe.Result.EMPTY_ENTITY_FIELD))
dfe.set_configuration_dir("/etc/myhost"); dfe.set_extension_settings("dfe.ini")
