"""Sends every request of a HAR file to a server of its own on loopback, as a
replay tool would (the method, the URL's path and query byte for byte, the
postData text with its mimeType), and prints as one JSON document what the
server parsed of each: the query and the form body, decoded by Python's
urllib.parse as a web framework decodes them.

Usage: python3 har_replay.py HAR
"""
import http.server
import json
import sys
import threading
import urllib.parse
import urllib.request

received = []


class Handler(http.server.BaseHTTPRequestHandler):
    def handle_one(self):
        target = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "surrogateescape") if length else ""
        form = []
        if self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"):
            form = urllib.parse.parse_qsl(body, keep_blank_values=True)
        received.append({"path": target.path,
                         "query": urllib.parse.parse_qsl(target.query, keep_blank_values=True),
                         "form": form})
        self.send_response(204)
        self.end_headers()

    do_GET = do_POST = do_PUT = handle_one

    def log_message(self, *args):
        pass


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        har = json.load(file)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    for entry in har["log"]["entries"]:
        request = entry["request"]
        url = urllib.parse.urlsplit(request["url"])
        target = base + url.path + ("?" + url.query if url.query else "")
        post = request.get("postData")
        data = post["text"].encode("utf-8") if post and "text" in post else None
        sent = urllib.request.Request(target, data=data, method=request["method"])
        if post:
            sent.add_header("Content-Type", post.get("mimeType", ""))
        urllib.request.urlopen(sent).close()
    server.shutdown()
    json.dump(received, sys.stdout, ensure_ascii=False, indent=1)
    print()


main()
