"""The edit-and-replay table. Each case decodes a recording with dfe-convert,
edits one value of it with one JSON tool as a user would (jq, Python's json
module, node), encodes it back with dfe-convert, and replays both the
ORIGINAL recording and the encoded one against a server of its own on
loopback that parses what it receives: the replay of the encoded file must
be the replay of the original with exactly the edited value changed to the
new one, every other entry, parameter, header and cookie byte for byte.
Edits that cannot reach the wire must say so: a character the form's
charset cannot hold exits 2 naming the entry and the parameter and writes
nothing; an edit that cannot be placed in the URL or body exits 0 with one
`dfe-convert: warning:` line naming the entry and the list, and 1 with
--strict.

Usage: python3 har_edit_table.py DFE_CONVERT FIXTURES_DIR FRESH_DIR
(FRESH_DIR: what tests/fixtures/record/record_fresh.sh recorded.)
Prints one line per case and exits 1 when any failed.
"""
import base64
import codecs
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.parse

PROGRAM, FIXTURES, FRESH = sys.argv[1:4]
WORK = tempfile.mkdtemp()


class CaseFailed(Exception):
    pass


# ---------------------------------------------------------------- the server

def split_pairs(text, separator):
    """name/value pairs as sent: split at each separator and at the first
    '='; a piece without '=' has the value None."""
    pairs = []
    for piece in text.split(separator) if text else []:
        name, equals, value = piece.partition("=")
        pairs.append([name, value if equals else None])
    return pairs


def as_text(raw):
    # Bytes kept exactly: what is not UTF-8 becomes lone surrogates.
    return raw.decode("utf-8", "surrogateescape")


def decoded(raw, charset=None):
    """A name or value as urllib.parse.parse_qsl decodes it: '+' a blank,
    %XX in the form's declared charset, else UTF-8 with every other byte
    kept (surrogateescape)."""
    return urllib.parse.unquote_plus(raw or "", encoding=charset or "utf-8", errors="surrogateescape")


class Handler(http.server.BaseHTTPRequestHandler):
    """Keeps what a web framework would see of each request."""
    received = []

    def handle_one(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        target = as_text(self.path.encode("latin-1"))
        path, _, query = target.partition("?")
        form, charset = None, None
        if self.headers.get_content_type() == "application/x-www-form-urlencoded":
            charset = self.headers.get_content_charset()
            try:
                codecs.lookup(charset or "utf-8")
            except LookupError:
                charset = None
            form = split_pairs(as_text(body), "&")
        # The header lines as sent (http.server reads them as Latin-1).
        headers = [[name, as_text(value.encode("latin-1"))] for name, value in self.headers.items()
                   if name.lower() not in ("host", "content-length", "connection", "cookie")]
        cookies = []
        for line in self.headers.get_all("Cookie") or []:
            cookies += [[name.strip(), value] for name, value in split_pairs(as_text(line.encode("latin-1")), ";")]
        Handler.received.append({"method": self.command, "path": path, "target": target,
                                 "query": split_pairs(query, "&"), "headers": headers, "cookies": cookies,
                                 "body": as_text(body), "form": form, "charset": charset})
        self.send_response(204)
        self.end_headers()

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = do_OPTIONS = handle_one

    def log_message(self, *args):
        pass


SERVER = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
PORT = SERVER.server_address[1]

# Never sent as recorded: the replay's own connection decides them, and the
# cookies go from the `cookies` list, so that an edit there is what is sent.
NOT_REPLAYED = {"host", "content-length", "connection", "keep-alive", "proxy-connection", "transfer-encoding",
                "te", "trailer", "upgrade", "expect", "cookie"}


def wire(text):
    # A lone surrogate of a recorder's stands for its byte: sent as that byte.
    return text.encode("utf-8", "surrogateescape")


def target_of(url):
    """The path and query of an absolute URL as they are written, without
    the fragment (never sent)."""
    rest = url.split("#", 1)[0]
    if "://" in rest:
        rest = rest.split("://", 1)[1]
        rest = rest[rest.find("/"):] if "/" in rest else "/"
    return rest


def send(request):
    """One recorded request to the server, as a replay tool sends it."""
    target = re.sub(rb"[\x00-\x20\x7f-\xff]", lambda m: b"%%%02X" % m.group()[0], wire(target_of(request["url"])))
    lines = [wire(request["method"]) + b" " + target + b" HTTP/1.1", b"Host: 127.0.0.1:%d" % PORT]
    names = set()
    for header in request.get("headers", []):
        name = header["name"]
        names.add(name.lower())
        if name.startswith(":") or name.lower() in NOT_REPLAYED:
            continue
        lines.append(wire(name) + b": " + wire(header["value"]))
    cookies = request.get("cookies") or []
    if cookies:
        lines.append(b"Cookie: " + b"; ".join(wire(c["name"]) + b"=" + wire(c["value"]) for c in cookies))
    else:
        lines += [b"Cookie: " + wire(h["value"]) for h in request.get("headers", []) if h["name"].lower() == "cookie"]
    post = request.get("postData") or {}
    if "text" in post:
        body = base64.b64decode(post["text"]) if post.get("encoding") == "base64" else wire(post["text"])
    else:
        body = wire("&".join("%s=%s" % (p["name"], p.get("value", "")) for p in post.get("params", [])))
    if post and "content-type" not in names and post.get("mimeType"):
        lines.append(b"Content-Type: " + wire(post["mimeType"]))
    if body or post:
        lines.append(b"Content-Length: %d" % len(body))
    lines.append(b"Connection: close")
    with socket.create_connection(("127.0.0.1", PORT), timeout=10) as connection:
        connection.sendall(b"\r\n".join(lines) + b"\r\n\r\n" + body)
        response = b""
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                break
            response += chunk
    status = response.split(b"\r\n", 1)[0]
    if b" 204 " not in status + b" ":
        return {"refused by the server": as_text(status)}
    return Handler.received.pop()


def replay(har_file):
    with open(har_file, encoding="utf-8", errors="surrogateescape") as file:
        har = json.load(file)
    return [send(entry["request"]) for entry in har["log"]["entries"]]


# ------------------------------------------------------------------ editors

def set_path(document, path, value):
    for key in path[:-1]:
        document = document[key]
    document[path[-1]] = value


def jq_path(path):
    return "".join("[%d]" % key if isinstance(key, int)
                   else "." + key if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", key) else "[%s]" % json.dumps(key)
                   for key in path)


def edit_jq(source, destination, edits):
    # As the README shows: jq 'PATH = "value"' decoded.har > edited.har.
    program = " | ".join("%s = %s" % (jq_path(path), json.dumps(value, ensure_ascii=False)) for path, value in edits)
    with open(destination, "wb") as out:
        run(["jq", program, source], stdout=out)


def edit_python(errors):
    """json.load, edit, json.dump with indent: ensure_ascii=True without
    errors, else ensure_ascii=False and the file written with the errors
    handler a user reaches for when a lone surrogate will not encode."""
    def edit(source, destination, edits):
        with open(source, encoding="utf-8") as file:
            har = json.load(file)
        for path, value in edits:
            set_path(har, path, value)
        with open(destination, "w", encoding="utf-8", errors=errors or "strict") as file:
            json.dump(har, file, indent=2, ensure_ascii=errors is None)
    return edit


NODE_EDIT = r"""
const fs = require('fs');
const [source, destination, edits] = process.argv.slice(1);
const har = JSON.parse(fs.readFileSync(source, 'utf8'));
for (const [path, value] of JSON.parse(edits)) {
  const last = path.pop();
  path.reduce((node, key) => node[key], har)[last] = value;
}
fs.writeFileSync(destination, JSON.stringify(har, null, 2));
"""


def edit_node(source, destination, edits):
    run(["node", "-e", NODE_EDIT, source, destination, json.dumps(edits)])


EDITORS = {
    "jq": edit_jq,
    "python ascii": edit_python(None),
    "python utf8 surrogatepass": edit_python("surrogatepass"),
    "python utf8 surrogateescape": edit_python("surrogateescape"),
    "node": edit_node,
}


def run(command, **options):
    result = subprocess.run(command, **options, stderr=subprocess.PIPE)
    if result.returncode:
        raise CaseFailed("%s exited %d: %s" % (command[0], result.returncode,
                                               result.stderr.decode(errors="replace").strip()[:300]))
    return result


# --------------------------------------------------------------- recordings

def recording(name):
    """fresh/NAME or fixtures/NAME; NAME+fragment is NAME with '#results' put
    on the URL of the request record.mjs sends with a fragment: no recorder
    keeps it (the browser never sends it, and its own HAR drops it too)."""
    where, base = name.split("/")
    base, _, variant = base.partition("+")
    path = os.path.join(FRESH if where == "fresh" else FIXTURES, base + ".har")
    if not variant:
        return path
    derived = os.path.join(WORK, base + "+" + variant + ".har")
    with open(path, "rb") as file:
        text = file.read()
    text, count = re.subn(rb'("url":\s*"[^"#]*path=a%2fb)"', rb'\1#results"', text, count=1)
    if not count:
        raise CaseFailed("no request URL ends in path=a%2fb to give a fragment")
    with open(derived, "wb") as file:
        file.write(text)
    return derived


cache = {}


def cached(key, make):
    if key not in cache:
        try:
            cache[key] = make()
        except Exception as error:  # every case of that recording fails with it
            cache[key] = error
    if isinstance(cache[key], Exception):
        raise CaseFailed(str(cache[key]))
    return cache[key]


def decode(name):
    def make():
        out = os.path.join(WORK, re.sub(r"\W", "_", name) + ".decoded.har")
        run([PROGRAM, "--format", "har", "-o", out, "har", recording(name)])
        with open(out, encoding="utf-8", errors="surrogateescape") as file:
            return out, json.load(file)
    return cached(("decoded", name), make)


def original(name):
    def make():
        with open(recording(name), encoding="utf-8", errors="surrogateescape") as file:
            return json.load(file)
    return cached(("recorded", name), make)


def original_replay(name):
    return cached(("replay", name), lambda: replay(recording(name)))


def find_entry(har, pattern):
    """The first entry whose 'METHOD TARGET BODY' matches pattern."""
    for index, entry in enumerate(har["log"]["entries"]):
        request = entry["request"]
        line = "%s %s %s" % (request["method"], target_of(request["url"]), (request.get("postData") or {}).get("text", ""))
        if re.search(pattern, line):
            return index
    raise CaseFailed("no entry matches %r" % pattern)


LISTS = {"query": ("queryString",), "form": ("postData", "params"), "header": ("headers",),
         "cookie": ("cookies",), "meta query": ("_urlencoding", "queryString")}


def value_path(entry, index, what):
    """The JSON path of the value a case edits, in the decoded file."""
    kind = what[0]
    if kind == "url":
        return ["log", "entries", index, "request", "url"]
    if kind == "text":
        return ["log", "entries", index, "request", "postData", "text"]
    keys = LISTS[kind]
    items = entry if kind == "meta query" else entry["request"]
    for key in keys:
        items = items[key]
    name, occurrence = what[1], what[2] if len(what) > 2 else 0
    same = lambda item: item["name"].lower() == name.lower() if kind == "header" else item["name"] == name
    found = [i for i, item in enumerate(items) if same(item)]
    if len(found) <= occurrence:
        raise CaseFailed("the decoded %s has no %s #%d" % ("/".join(keys), name, occurrence))
    prefix = ["log", "entries", index] + ([] if kind == "meta query" else ["request"])
    return prefix + list(keys) + [found[occurrence], "value"]


# ------------------------------------------------------------------- oracle

def first_difference(before, after):
    for key in before:
        if before.get(key) != after.get(key):
            return "%s: %s -> %s" % (key, json.dumps(before.get(key), ensure_ascii=False)[:200],
                                     json.dumps(after.get(key), ensure_ascii=False)[:200])
    return json.dumps(after, ensure_ascii=False)[:200]


def check_sent(before, after, index, what, new):
    """after is before with the one value changed: at entry index, the
    value `what` reads new; everything else byte for byte."""
    if len(before) != len(after):
        raise CaseFailed("%d requests replayed, %d recorded" % (len(after), len(before)))
    for i, (was, now) in enumerate(zip(before, after)):
        if i != index and was != now:
            raise CaseFailed("entry %d, not edited, changed: %s" % (i, first_difference(was, now)))
    was, now = before[index], after[index]
    if "method" not in now:
        raise CaseFailed("entry %d: %s" % (index, now))
    kind = what[0]
    changes = {"query": ("target", "query"), "form": ("body", "form"), "header": ("headers",),
               "cookie": ("cookies",), "url": ("target", "query"), "text": ("body", "form")}[kind]
    for key in was:
        if key not in changes and was[key] != now[key]:
            raise CaseFailed("entry %d: %s" % (index, first_difference({key: was[key]}, {key: now[key]})))
    if kind == "url":
        if now["target"] != target_of(new):
            raise CaseFailed("entry %d: sent %s for the edited URL %s" % (index, now["target"], new))
        return
    if kind == "text":
        if decoded(now["body"]) != new:
            raise CaseFailed("entry %d: the body reads %r, not %r" % (index, decoded(now["body"]), new))
        return
    if kind == "query" and now["path"] != was["path"]:
        raise CaseFailed("entry %d: the path changed: %s -> %s" % (index, was["path"], now["path"]))
    listed = {"query": "query", "form": "form", "header": "headers", "cookie": "cookies"}[kind]
    pairs_was, pairs_now = was[listed] or [], now[listed] or []
    charset = was["charset"] if kind == "form" else None
    name, occurrence = what[1], what[2] if len(what) > 2 else 0
    same = (lambda n: n.lower() == name.lower()) if kind == "header" else (lambda n: decoded(n, charset) == name)
    found = [i for i, (n, _) in enumerate(pairs_was) if same(n)]
    if len(found) <= occurrence:
        raise CaseFailed("entry %d: the server got no %s #%d" % (index, name, occurrence))
    at = found[occurrence]
    if len(pairs_was) != len(pairs_now):
        raise CaseFailed("entry %d: %d %s sent, %d recorded: %s" % (index, len(pairs_now), listed, len(pairs_was),
                                                                    json.dumps(pairs_now, ensure_ascii=False)[:300]))
    for i, (pair_was, pair_now) in enumerate(zip(pairs_was, pairs_now)):
        if i != at and pair_was != pair_now:
            raise CaseFailed("entry %d: %s %s, not edited, sent %s" % (index, listed, json.dumps(pair_was, ensure_ascii=False),
                                                                       json.dumps(pair_now, ensure_ascii=False)))
    if pairs_now[at][0] != pairs_was[at][0]:
        raise CaseFailed("entry %d: the name %s was sent as %s" % (index, pairs_was[at][0], pairs_now[at][0]))
    if decoded(pairs_now[at][1], charset) != new:
        raise CaseFailed("entry %d: %s sent as %s, which reads %r, not %r" % (
            index, name, pairs_now[at][1], decoded(pairs_now[at][1], charset), new))


ENTRY = r"(entries/%d\b|entry %d\b)"


def lone_surrogates(path):
    with open(path, encoding="utf-8") as file:
        return sum(len(re.findall(r"[\ud800-\udfff]", value)) for value in strings(json.load(file)))


def strings(node):
    if isinstance(node, str):
        yield node
    elif isinstance(node, (list, dict)):
        for item in node.values() if isinstance(node, dict) else node:
            yield from strings(item)


def run_case(case):
    decoded_file, har = decode(case["recording"])
    index = find_entry(original(case["recording"]), case["entry"])
    entry = har["log"]["entries"][index]
    edits = []
    for what, new in case["edits"]:
        path = value_path(entry, index, what)
        if what[0] == "url":  # (old, new) applied to the decoded URL
            if new[0] not in entry["request"]["url"]:
                raise CaseFailed("the URL %s holds no %s" % (entry["request"]["url"], new[0]))
            new = entry["request"]["url"].replace(*new)
        edits.append((path, new))
    stem = os.path.join(WORK, "case%d" % case["number"])
    EDITORS[case["editor"]](decoded_file, stem + ".edited.har", edits)
    note = ""
    if case["editor"] == "jq":  # jq reads a lone surrogate escape as U+FFFD
        replaced = lone_surrogates(decoded_file) - lone_surrogates(stem + ".edited.har")
        note = "jq turned %d lone surrogates into U+FFFD; " % replaced if replaced else ""
    encoded = stem + ".encoded.har"
    result = subprocess.run([PROGRAM, "--encode", "--format", "har", "-o", encoded, "har", stem + ".edited.har"],
                            capture_output=True)
    errors = result.stderr.decode("utf-8", "replace").splitlines()
    warnings = [line for line in errors if line.startswith("dfe-convert: warning:")]
    expect, what = case.get("expect", "sent"), case["edits"][0][0]
    if expect == "refused":
        # The parameter named by its name or by the JSON pointer of its value.
        pointer = "/" + "/".join(str(key) for key in edits[0][0])
        named = [line for line in errors if pointer in line or re.search(ENTRY % (index, index), line) and what[1] in line]
        written = [name for name in os.listdir(WORK) if name.startswith(os.path.basename(encoded))]
        if result.returncode != 2 or not named or written or result.stdout:
            raise CaseFailed("exit %d, %s, %s (want exit 2, a line naming entry %d and %s, no file)" % (
                result.returncode, "wrote %s" % written if written else "no file",
                errors[:2] or "nothing on stderr", index, what[1]))
        return note + named[0]
    if expect == "warned":
        word = {"query": "queryString", "form": "params", "meta query": "_urlencoding"}[what[0]]
        named = [line for line in warnings if re.search(ENTRY % (index, index), line) and word in line]
        strict = subprocess.run([PROGRAM, "--encode", "--strict", "--format", "har", "-o", stem + ".strict.har", "har",
                                 stem + ".edited.har"], capture_output=True)
        if result.returncode != 0 or len(warnings) != 1 or not named or strict.returncode != 1:
            raise CaseFailed("exit %d, %d warning lines%s, --strict exit %d (want exit 0, one warning naming "
                             "entry %d and %s, --strict exit 1)" % (result.returncode, len(warnings),
                                                                     ": " + warnings[0] if warnings else "",
                                                                     strict.returncode, index, word))
        return note + named[0]
    if result.returncode != 0:
        raise CaseFailed("encode exited %d: %s" % (result.returncode, " ".join(errors)[:300]))
    if case.get("url keeps"):
        with open(encoded, encoding="utf-8", errors="surrogateescape") as file:
            url = json.load(file)["log"]["entries"][index]["request"]["url"]
        if not url.endswith(case["url keeps"]):
            raise CaseFailed("the encoded URL %s lost %s" % (url, case["url keeps"]))
    check_sent(original_replay(case["recording"]), replay(encoded), index, what, edits[0][1])
    return note + ("%d warning lines: %s" % (len(warnings), warnings[0]) if warnings else "")


# -------------------------------------------------------------------- cases
# recording, entry ('METHOD TARGET BODY' pattern), edits [(what, new value)],
# editor (jq unless named), expect: sent (default), refused, warned.
# what: ("query"|"form"|"header"|"cookie"|"meta query", NAME[, OCCURRENCE])
# (the OCCURRENCE-th element named NAME, from 0), ("url",) with (old, new)
# replaced in the decoded URL, or ("text",) for postData.text.
API = r"^GET /api\?x=1 "
SEARCH = r"^GET /search\?q=caf%C3%A9\+au\+lait&tag=a&tag=b&path=a%2fb"
LATIN1_QUERY = r"^GET /search\?city=Z%FCrich&q=caf%E9"
DECLARED = r"^POST \S+ name=J%FCrgen&word=tr%E8s"
UNDECLARED = r"^POST \S+ name=J%FCrgen&comment=Gr%FC%DFe"
PLUS_FORM = r"^POST \S+ comment=a\+b\+c&tag=a&tag=b"
CASES = [
    dict(title="plain query value", recording="fresh/chromium-har", entry=API, edits=[(("query", "x"), "thé & co")]),
    dict(title="plain query value", recording="fixtures/chromium-visit", entry=r"^GET /search\?.*&nul=",
         edits=[(("query", "q"), "thé & co")]),
    dict(title="plain query value", recording="fixtures/mitmproxy-visit", entry=r"^GET /search\?.*&nul=",
         edits=[(("query", "q"), "thé & co")], editor="python ascii"),
    dict(title="'+' query value", recording="fresh/chromium-har", entry=SEARCH, edits=[(("query", "q"), "thé au lait")]),
    dict(title="'+' query value", recording="fresh/mitmproxy-curl", entry=SEARCH, edits=[(("query", "q"), "thé au lait")],
         editor="node"),
    dict(title="'+' form value", recording="fresh/mitmproxy-curl", entry=PLUS_FORM, edits=[(("form", "comment"), "x y z")]),
    dict(title="'+' form value", recording="fresh/chromium-har", entry=r"^POST /comment name=J%C3%BCrgen\+",
         edits=[(("form", "name"), "Hans Müller")], editor="python ascii"),
    dict(title="repeated name, second occurrence", recording="fresh/chromium-har", entry=SEARCH,
         edits=[(("query", "tag", 1), "z")]),
    dict(title="repeated name, second occurrence", recording="fresh/mitmproxy-chromium", entry=PLUS_FORM,
         edits=[(("form", "tag", 1), "z")], editor="node"),
    # mitmproxy's queryString keeps only the first of a repeated name.
    dict(title="repeated name, recorder kept the first", recording="fresh/mitmproxy-curl", entry=SEARCH,
         edits=[(("query", "tag"), "z")]),
    dict(title="URL with a fragment", recording="fresh/chromium-har+fragment", entry=SEARCH,
         edits=[(("query", "tag"), "z")], **{"url keeps": "#results"}),
    dict(title="header", recording="fresh/chromium-har", entry=API, edits=[(("header", "X-Name"), "Hans Müller")]),
    dict(title="header", recording="fresh/mitmproxy-curl", entry=SEARCH, edits=[(("header", "X-Name"), "Hans Müller")],
         editor="python ascii"),
    dict(title="header with a raw Latin-1 byte", recording="fresh/mitmproxy-latin1", entry=r"^GET / $",
         edits=[(("header", "X-City"), "Zürich")], editor="node"),
    dict(title="cookie", recording="fresh/chromium-har", entry=API, edits=[(("cookie", "display"), "Hans Müller")]),
    dict(title="cookie", recording="fresh/mitmproxy-curl", entry=SEARCH, edits=[(("cookie", "token"), "ghi jkl")],
         editor="node"),
    dict(title="url", recording="fresh/chromium-har", entry=SEARCH, edits=[(("url",), ("tag=b", "tag=c%2Fd"))]),
    dict(title="text body", recording="fresh/mitmproxy-curl", entry=r"^POST /note text\+", edits=[(("text",), "new text, 100%")]),
    dict(title="declared ISO-8859-1 form to très", recording="fresh/mitmproxy-curl", entry=DECLARED,
         edits=[(("form", "name"), "très")]),
    dict(title="declared ISO-8859-1 form to très", recording="fresh/mitmproxy-chromium", entry=DECLARED,
         edits=[(("form", "name"), "très")], editor="node"),
    dict(title="undeclared Latin-1 query, other value", recording="fixtures/mitmproxy-latin1", entry=LATIN1_QUERY,
         edits=[(("query", "q"), "thé")], editor="python ascii"),
    dict(title="undeclared Latin-1 form, other value", recording="fresh/mitmproxy-curl", entry=UNDECLARED,
         edits=[(("form", "comment"), "Grüße")], editor="python ascii"),
]
# Lone surrogates (mitmproxy's escapes of bytes that are not UTF-8) through
# every editor: jq reads each as U+FFFD, Python and node keep them.
for editor in EDITORS:
    CASES += [
        dict(title="undeclared Latin-1 query, other value", recording="fresh/mitmproxy-latin1", entry=LATIN1_QUERY,
             edits=[(("query", "q"), "thé")], editor=editor),
        dict(title="undeclared Latin-1 form, other value", recording="fresh/mitmproxy-latin1", entry=UNDECLARED,
             edits=[(("form", "comment"), "Grüße")], editor=editor),
        dict(title="declared ISO-8859-1 form to très", recording="fresh/mitmproxy-latin1", entry=DECLARED,
             edits=[(("form", "name"), "très")], editor=editor),
    ]
CASES += [
    dict(title="refused: € in an ISO-8859-1 form", recording="fresh/mitmproxy-curl", entry=DECLARED,
         edits=[(("form", "word"), "tr€s")], expect="refused"),
    dict(title="refused: 😀 in an ISO-8859-1 form", recording="fresh/mitmproxy-latin1", entry=DECLARED,
         edits=[(("form", "city"), "😀")], editor="node", expect="refused"),
    dict(title="warned: list not linked to the form", recording="fresh/chromium-har", entry=UNDECLARED,
         edits=[(("form", "comment"), "Grüße")], expect="warned"),
    dict(title="warned: list not linked to the query", recording="fresh/chromium-har", entry=LATIN1_QUERY,
         edits=[(("query", "q"), "thé")], editor="python ascii", expect="warned"),
    dict(title="warned: edit in _urlencoding", recording="fresh/chromium-har", entry=API,
         edits=[(("meta query", "x"), "2")], expect="warned"),
    dict(title="warned: URL gained a parameter", recording="fresh/chromium-har", entry=SEARCH,
         edits=[(("query", "q"), "thé"), (("url",), ("path=a%2fb", "path=a%2fb&extra=1"))], expect="warned"),
]


def main():
    threading.Thread(target=SERVER.serve_forever, daemon=True).start()
    failed = 0
    try:
        for number, case in enumerate(CASES):
            case["number"] = number
            try:
                note, passed = run_case(case), True
            except CaseFailed as error:
                note, passed = str(error), False
            except Exception as error:  # the edited file, say, is no JSON
                note, passed = "%s: %s" % (type(error).__name__, error), False
            failed += not passed
            print("%-4s %-42s %-28s %-27s %s" % ("ok" if passed else "FAIL", case["title"], case["recording"],
                                                 case.get("editor", "jq"), note), flush=True)
    finally:
        SERVER.shutdown()
        shutil.rmtree(WORK, ignore_errors=True)
    print("%d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


for case in CASES:
    case.setdefault("editor", "jq")
sys.exit(main())
