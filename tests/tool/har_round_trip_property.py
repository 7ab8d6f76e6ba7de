"""Random recordings through dfe-convert's HAR mode, decoded and encoded back.

Each case writes a HAR 1.2 file the way recorders write them: browsers and
proxies differ in how they encode a value (uppercase or lowercase hex, '+'
or %20, marks escaped or not, bytes that are not UTF-8), in whether their
queryString and postData.params lists are decoded, as sent or absent, and
in JSON layout (indent, escapes, a byte order mark, a trailing newline).
Then it checks what the README promises under "Working with recordings":

1. decoded and encoded back with no edit, the file is the same bytes;
2. one value of the decoded file edited with Python's json (a query or form
   parameter's name or value, a header value, a cookie value, a text body)
   and encoded back changes exactly that value in what the request sends
   (the URL's query, postData.text, the headers, the Cookie header), in the
   recording's style and the form's charset; every other parameter, header,
   cookie pair and entry keeps its recorded text. An edit that cannot reach
   the request must instead be named in a `dfe-convert: warning:` line
   (and --strict then exits 1);
3. a character an ISO-8859-1 or windows-1252 form cannot hold exits 2 with a
   line naming the parameter, and writes nothing.

Usage: python3 har_round_trip_property.py DFE_CONVERT
Environment: DFE_PROPERTY_SEED (default 1), DFE_PROPERTY_CASES (files,
default 1000: some 20 s on two cores), DFE_PROPERTY_ONLY=N (only file N,
to rerun a failure).
Stops at the first failure, naming the seed and the file, and keeps its
files; exits 1 then.
"""
import base64
import concurrent.futures
import difflib
import json
import os
import random
import re
import shutil
import string
import subprocess
import sys
import tempfile
import urllib.parse

PROGRAM = sys.argv[1]
SEED = int(os.environ.get("DFE_PROPERTY_SEED", "1"))
CASES = int(os.environ.get("DFE_PROPERTY_CASES", "1000"))
ONLY = os.environ.get("DFE_PROPERTY_ONLY")
WORK = tempfile.mkdtemp(prefix="har-property-")


class Failure(Exception):
    pass


# ------------------------------------------------------------- random text

LETTERS = string.ascii_letters + string.digits
RESERVED = "&=+%/?#;,:@!$'()*[]\"\\"
NON_ASCII = "éèüßçñÆ©°±€😀中Ж"
NAMES = ["q", "id", "tag", "page", "sort", "a b", "x[]", "café", "utm_source", "pct", "lang", "K&R", "100%"]
# Python's codec for each charset a form may declare.
CODECS = {None: "utf-8", "UTF-8": "utf-8", "ISO-8859-1": "iso-8859-1", "windows-1252": "cp1252"}


def holdable(chars, codec):
    def fits(char):
        try:
            char.encode(codec)
            return True
        except UnicodeEncodeError:
            return False
    return "".join(char for char in chars if fits(char))


def random_text(rng, codec="utf-8", low=1, high=10):
    """Letters, blanks, reserved characters and non-ASCII, all of them
    characters the codec holds."""
    pools = [LETTERS] * 6 + [" "] * 2 + [RESERVED] * 2 + ["-_.~"] + [holdable(NON_ASCII, codec)] * 2
    return "".join(rng.choice(rng.choice(pools)) for _ in range(rng.randint(low, high)))


def random_bytes(rng):
    """Text with bytes that are not UTF-8 (a Latin-1 client), now and then a NUL."""
    pieces = [rng.choice(["caf", "Z", "rich", "a", "x y"]) for _ in range(rng.randint(1, 3))]
    data = b"".join(piece.encode() + bytes([rng.randint(0x80, 0xFF)]) for piece in pieces)
    return data + b"\x00tail" if rng.random() < 0.1 else data


# ------------------------------------------------------ recorders' encodings

UNRESERVED = set((string.ascii_letters + string.digits + "-_.~").encode())
# Left as they are by some recorders: legal where they stand.
LOOSE = {"query": b"/:@!$'()*,;?", "header": b"/:@!$'()*,;?=&", "cookie": b"/:@!$'()*?="}
STYLES = ["canonical", "plus", "lower", "marks", "loose"]


def encode_byte(byte, style, where):
    lower = style == "lower"
    if byte == 0x20:
        return "+" if style in ("plus", "loose") else "%20"
    if byte in UNRESERVED:
        return "%%%02X" % byte if style == "marks" and byte in b"-_.~" else chr(byte)
    if style == "loose" and byte in LOOSE[where]:
        return chr(byte)
    return ("%%%02x" if lower else "%%%02X") % byte


def encode_bytes(data, style, rng, where="query"):
    """data as a recorder sends it; "mixed" draws a style for each byte."""
    return "".join(encode_byte(byte, rng.choice(STYLES) if style == "mixed" else style, where) for byte in data)


def decode(raw, codec="utf-8", errors="surrogateescape"):
    """What a recorder that decodes writes: '+' a blank, %XX a byte, the
    bytes in the codec (bytes that are not UTF-8 as lone surrogates)."""
    return urllib.parse.unquote_to_bytes(raw.replace("+", " ")).decode(codec, errors)


def split_pieces(text):
    return text.split("&") if text else []


# ------------------------------------------------------- parameter lists

def random_param(rng, codec, style, allow_bytes):
    """(name, '=' or '', value) as sent."""
    name = rng.choice([n for n in NAMES if holdable(n, codec) == n])
    kind = rng.choice(["text"] * 5 + ["empty", "bare"] + (["bytes"] if allow_bytes else []))
    raw_name = encode_bytes(name.encode(codec), style, rng)
    if kind == "bare":
        return raw_name, "", ""
    value = {"text": lambda: random_text(rng, codec).encode(codec), "empty": lambda: b"",
             "bytes": lambda: random_bytes(rng)}[kind]()
    return raw_name, "=", encode_bytes(value, style, rng)


def random_pieces(rng, codec, allow_bytes):
    """The parameters of a query or form body: one style for all, or one
    each; names repeat; now and then a piece twice, or an empty one."""
    whole = rng.choice(STYLES + ["mixed"]) if rng.random() < 0.5 else None
    pieces = []
    for _ in range(rng.randint(1, 5)):
        style = whole or rng.choice(STYLES + ["mixed"])
        pieces.append("".join(random_param(rng, codec, style, allow_bytes)))
    if rng.random() < 0.15:
        pieces.insert(rng.randrange(len(pieces) + 1), rng.choice(pieces))
    if rng.random() < 0.05:
        pieces.insert(rng.randrange(len(pieces) + 1), "")
    return pieces


def recorded_list(rng, pieces, codec, kinds):
    """(kind, list, map): the list a recorder writes beside the raw text and
    the piece each element stands for; None for no list."""
    kind = rng.choice(kinds)
    if kind == "absent":
        return kind, None, []
    if kind == "empty":
        return kind, [], []
    # Most recorders list no element for an empty piece ("a=1&&b=2").
    keep_empty = rng.random() < 0.2
    parts = [(index, piece.partition("=")[::2]) for index, piece in enumerate(pieces) if piece or keep_empty]
    if kind == "sent":
        return kind, [{"name": n, "value": v} for _, (n, v) in parts], [index for index, _ in parts]
    codec_of = {"decoded": "utf-8", "decoded-first": "utf-8", "lossy": "utf-8", "decoded-charset": codec}[kind]
    errors = "replace" if kind == "lossy" else "surrogateescape"
    items, where, seen = [], [], set()
    for index, (name, value) in parts:
        item = {"name": decode(name, codec_of, errors), "value": decode(value, codec_of, errors)}
        if kind == "decoded-first" and item["name"] in seen:
            continue
        seen.add(item["name"])
        items.append(item)
        where.append(index)
    return kind, items, where


# --------------------------------------------------------------- requests

PLAIN_HEADERS = [
    ("User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)"),
    ("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"),
    ("Accept-Language", "fr-FR,fr;q=0.9,en;q=0.8"),
    ("Referer", "http://h/prev?q=caf%C3%A9&x=a+b"),
    ("Cache-Control", "no-cache"),
]
ENCODED_HEADERS = ["X-Name", "X-Search", "X-Token", "X-Path"]
# Edits of these would change how the rest is read, or where it goes.
NOT_EDITED = {"host", "cookie", "content-type"}


def random_headers(rng):
    headers = [{"name": "Host", "value": "h"}]
    headers += [{"name": n, "value": v} for n, v in rng.sample(PLAIN_HEADERS, rng.randint(0, 3))]
    for name in rng.sample(ENCODED_HEADERS, rng.randint(0, 3)):
        text = random_text(rng).encode()
        headers.append({"name": name, "value": encode_bytes(text, rng.choice(STYLES + ["mixed"]), rng, "header")})
    if rng.random() < 0.1:  # a raw Latin-1 byte, as a proxy writes it
        headers.append({"name": "X-City", "value": "Z\udcfcrich"})
    return headers


def random_cookies(rng):
    cookies = []
    for name in rng.sample(["sid", "theme", "display", "city", "t", "prefs"], rng.randint(0, 3)):
        style = rng.choice(STYLES + ["mixed"])
        cookie = {"name": name, "value": encode_bytes(random_text(rng).encode(), style, rng, "cookie")}
        if rng.random() < 0.3:
            cookie.update({"path": "/", "expires": None, "httpOnly": False, "secure": False})
        cookies.append(cookie)
    return cookies


def random_url(rng, meta):
    path = rng.choice(["/search", "/api/v1/items", "/p", "/caf%C3%A9/menu", "/"])
    fragment = rng.choice(["", "", "#top", "#a=b&c=d", "#x%20y"])
    if rng.random() < 0.1:
        return "http://h" + path + fragment, None
    if rng.random() < 0.05:  # a generator's list and no query: the list is the query
        _, items, where = recorded_list(rng, random_pieces(rng, "utf-8", False), "utf-8", ["sent"])
        meta.update(qlist="list only", qmap=where)
        return "http://h" + path + fragment, items
    pieces = random_pieces(rng, "utf-8", True) if rng.random() < 0.95 else []
    kind, items, where = recorded_list(rng, pieces, "utf-8",
                                       ["decoded", "decoded", "sent", "sent", "decoded-first", "lossy", "absent", "empty"])
    meta.update(qlist=kind, qmap=where)
    return "http://h" + path + "?" + "&".join(pieces) + fragment, items


def random_form(rng, meta):
    charset = rng.choice([None, None, None, "ISO-8859-1", "ISO-8859-1", "UTF-8", "windows-1252"])
    codec = CODECS[charset]
    mime = "application/x-www-form-urlencoded" + ("; charset=" + charset if charset else "")
    pieces = random_pieces(rng, codec, charset is None)
    kinds = ["decoded", "decoded", "sent", "sent", "lossy", "absent", "empty", "params only"]
    if codec != "utf-8":
        kinds += ["decoded-charset"]
    kind = rng.choice(kinds)
    if kind == "params only":  # an old recorder: no text, the params are the form
        _, items, where = recorded_list(rng, pieces, codec, ["sent"])
        post = {"mimeType": mime, "text": ""} if rng.random() < 0.5 else {"mimeType": mime}
        post["params"] = items
    else:
        kind, items, where = recorded_list(rng, pieces, codec, [kind])
        post = {"mimeType": mime, "text": "&".join(pieces)}
        if items is not None:
            post["params"] = items
    meta.update(form=kind, codec=codec, pmap=where)
    return post


def random_post(rng, meta):
    if rng.random() < 0.65:
        return random_form(rng, meta)
    meta.update(form="plain text")
    text = encode_bytes(random_text(rng, high=30).encode(), rng.choice(STYLES + ["mixed"]), rng, "header")
    return {"mimeType": rng.choice(["text/plain", "text/plain;charset=UTF-8"]), "text": text}


def random_request(rng, meta):
    url, query_list = random_url(rng, meta)
    method = rng.choice(["GET", "GET", "POST", "PUT"])
    cookies = random_cookies(rng)
    headers = random_headers(rng)
    if cookies:
        headers.insert(rng.randint(1, len(headers)), {"name": "Cookie", "value": "; ".join(
            c["name"] + "=" + c["value"] for c in cookies)})
    request = {"method": method, "url": url, "httpVersion": "HTTP/1.1", "cookies": cookies, "headers": headers}
    if query_list is not None:
        request["queryString"] = query_list
    if method != "GET":
        post = random_post(rng, meta)
        headers.append({"name": "Content-Type", "value": post["mimeType"]})
        request["postData"] = post
    request.update(headersSize=-1, bodySize=len(request.get("postData", {}).get("text", "")))
    return request


# -------------------------------------------------------------- responses

def random_content(rng):
    mime = rng.choice(["text/plain", "text/html; charset=utf-8", "application/json"])
    text = rng.choice([
        lambda: encode_bytes(random_text(rng, high=20).encode(), rng.choice(STYLES), rng, "header"),
        lambda: "<p>caf\u00e9 & cr\u00e8me</p>",
        lambda: json.dumps({"q": random_text(rng)}, ensure_ascii=False),
        lambda: "line 1\r\n\tline 2\u2028\x00\x1f\x7f end",
    ])()
    content = {"size": len(text.encode()), "mimeType": mime}
    if rng.random() < 0.15:
        content.update(text=base64.b64encode(text.encode()).decode(), encoding="base64")
    elif rng.random() < 0.9:
        content["text"] = text
    return content


def random_response(rng):
    headers = [{"name": "Content-Type", "value": "text/plain"}, {"name": "Date", "value": "Sat, 03 Jan 2026 10:00:00 GMT"}]
    if rng.random() < 0.4:
        headers.append({"name": "Set-Cookie", "value": "sid=a%20b; Path=/"})
    return {"status": 200, "statusText": "OK", "httpVersion": "HTTP/1.1", "cookies": [], "headers": headers,
            "content": random_content(rng), "redirectURL": "", "headersSize": -1, "bodySize": rng.randint(0, 99)}


def random_entry(rng, index, meta):
    entry = {
        "startedDateTime": "2026-01-03T10:00:%02d.%03dZ" % (index, rng.randint(0, 999)),
        "time": rng.choice([rng.uniform(0, 500), rng.randint(0, 500), -1]),
        "request": random_request(rng, meta),
        "response": random_response(rng),
        "cache": {},
        "timings": {"send": 0, "wait": rng.uniform(0, 100), "receive": 1e-05, "ssl": NUMBER},
    }
    if rng.random() < 0.3:  # a browser's order and its own members
        entry = dict(sorted(entry.items()))
        entry["_resourceType"] = "xhr"
    return entry


def random_har(rng):
    """(document, metas): metas tells, per entry, how its lists were recorded."""
    metas = [{} for _ in range(rng.randint(1, 4))]
    log = {"version": "1.2", "creator": {"name": rng.choice(["WebInspector", "proxy har_dump"]), "version": "1.0"}}
    for member in ("version", "creator"):
        if rng.random() < 0.1:
            del log[member]
    if rng.random() < 0.3:
        log["pages"] = [{"startedDateTime": "2026-01-03T10:00:00Z", "id": "page_1", "title": "h",
                         "pageTimings": {"onContentLoad": 12.5, "onLoad": 30}}]
    log["entries"] = [random_entry(rng, index, meta) for index, meta in enumerate(metas)]
    return {"log": log}, metas


# ----------------------------------------------------------------- layout

# A placeholder for a number written as Python's json never writes one.
NUMBER = "\u0001number"
NUMBERS = ["-1", "0.50", "1E3", "-0", "1e-7", "12345678901234567890", "2.0E+2"]


def escape_surrogate(match):
    return "\\u%04x" % ord(match.group())


def upper_escape(match):
    escape = match.group(1)
    return "\\u" + escape[1:].upper() if escape.startswith("u") else match.group()


def char_escape(char):
    if ord(char) < 0x10000:
        return "\\u%04x" % ord(char)
    high, low = divmod(ord(char) - 0x10000, 0x400)
    return "\\u%04x\\u%04x" % (0xD800 + high, 0xDC00 + low)


def rewrite(text, in_string, between):
    """The JSON text with each character of a string (escapes left as they
    are) through in_string, each one between tokens through between."""
    out, at, inside = [], 0, False
    while at < len(text):
        char = text[at]
        if inside and char == "\\":
            length = 6 if text[at + 1] == "u" else 2
            out.append(text[at:at + length])
            at += length
            continue
        if char == '"':
            inside = not inside
            out.append(char)
        else:
            out.append(in_string(char) if inside else between(char))
        at += 1
    return "".join(out)


def irregular(rng, text):
    """As a hand or some other tool left it: blanks here and there between
    tokens, and characters of strings and member names written as escapes."""
    return rewrite(text, lambda char: char_escape(char) if rng.random() < 0.05 else char,
                   lambda char: char + rng.choice([" ", "\n", "\t", "\r\n  ", "  "])
                   if char in ",:[{" and rng.random() < 0.3 else char)


# What JSON writers escape in strings to make them safe in HTML: Go's
# (& < >) and .NET's (those, and + ' in uppercase hex).
HTML_SAFE = {"go": ("&<>", "\\u%04x"), "dotnet": ("&<>+'", "\\u%04X")}


def html_safe(writer, text):
    chars, form = HTML_SAFE[writer]
    return rewrite(text, lambda char: form % ord(char) if char in chars else char, lambda char: char)


def layout(rng, document):
    """(bytes, words): the document in one of the layouts recorders write,
    and the words that tell which, for a failure to name."""
    indent = rng.choice([None, 2, 4, "\t"])
    separators = (",", ":") if indent is None and rng.random() < 0.7 else None
    ensure_ascii = rng.random() < 0.5
    words = ["indent %r" % indent, "compact" if separators else "", "ensure_ascii" if ensure_ascii else "UTF-8"]
    text = json.dumps(document, indent=indent, separators=separators, ensure_ascii=ensure_ascii)
    # A lone surrogate can only be written as its escape.
    text = re.sub("[\ud800-\udfff]", escape_surrogate, text)
    text = re.sub(re.escape(json.dumps(NUMBER)), lambda _: rng.choice(NUMBERS), text)
    if rng.random() < 0.15:
        text, _ = text.replace("/", "\\/"), words.append("'/' escaped")
    if rng.random() < 0.15:
        writer = rng.choice(sorted(HTML_SAFE))
        text, _ = html_safe(writer, text), words.append("HTML-safe escapes as %s writes them" % writer)
    if rng.random() < 0.1:
        text, _ = irregular(rng, text), words.append("irregular blanks and escapes, in member names too")
    if rng.random() < 0.15:
        text = re.sub(r'\\(u[0-9a-f]{4}|["\\/bfnrt])', upper_escape, text)
        words.append("uppercase hex escapes")
    newline = "\r\n" if indent is not None and rng.random() < 0.1 else "\n"
    text = text.replace("\n", newline)
    if rng.random() < 0.6:
        text, _ = text + newline, words.append("a trailing newline")
    data = text.encode("utf-8")
    if rng.random() < 0.1:
        data, _ = b"\xef\xbb\xbf" + data, words.append("a byte order mark")
    return data, ", ".join(word for word in words + (["CR LF"] if newline == "\r\n" else []) if word)


# ---------------------------------------------------------------- running

def run(*arguments):
    result = subprocess.run([PROGRAM, *arguments], capture_output=True)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def load(path):
    with open(path, "rb") as file:
        return json.loads(file.read().decode("utf-8-sig"))


def first_difference(expected, got):
    """The first differing line of the two files, as a unified diff, and
    the bytes around the first differing byte (compact files are one line)."""
    at = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b), min(len(expected), len(got)))
    lines = list(difflib.unified_diff(expected.decode("utf-8", "replace").splitlines(),
                                      got.decode("utf-8", "replace").splitlines(), "recorded", "back", n=2, lineterm=""))
    hunk = []
    for line in lines:
        if line.startswith("@@") and any(h.startswith("@@") for h in hunk):
            break
        hunk.append(line[:300])
    return "first difference at byte %d: recorded %r, back %r\n%s" % (
        at, expected[max(0, at - 60):at + 60], got[max(0, at - 60):at + 60], "\n".join(hunk[:30]))


def lone_surrogates(node, path=""):
    """JSON pointers of the strings holding a lone surrogate."""
    if isinstance(node, str):
        return [path] if re.search("[\ud800-\udfff]", node) else []
    items = node.items() if isinstance(node, dict) else enumerate(node) if isinstance(node, list) else []
    return [found for key, item in items for found in lone_surrogates(item, "%s/%s" % (path, key))]


def check_fixed_point(stem, recording):
    code, _, errors = run("--format", "har", "-o", stem + ".decoded.har", "har", stem + ".har")
    if code:
        raise Failure("decode exited %d: %s" % (code, errors.strip()))
    # JSON tools would rewrite them, and change the value on their way through.
    found = lone_surrogates(load(stem + ".decoded.har"))
    if found:
        raise Failure("the decoded file holds a lone surrogate escape at %s" % ", ".join(found[:3]))
    code, _, errors = run("--encode", "--format", "har", "-o", stem + ".back.har", "har", stem + ".decoded.har")
    if code or errors:
        raise Failure("encode of the unedited file exited %d: %s" % (code, errors.strip()))
    with open(stem + ".back.har", "rb") as file:
        back = file.read()
    if back != recording:
        raise Failure("decoded and encoded back, not the same bytes: " + first_difference(recording, back))


# ------------------------------------------------------------------ edits

def encodes_edits(entry, where, index, field):
    """Whether the value is one decoding converted (an empty text too), or a
    list element that stands for a parameter of the raw text: an edit of it
    is encoded. Any other value was left as recorded, not being URL-encoded
    text, and goes out as typed."""
    marks = entry["_urlencoding"]
    path = "/request/%s" % where + ("" if index is None else "/%d/%s" % (index, field))
    if path in marks.get("converted", []):
        return True
    if where == "queryString":
        split = marks.get("queryString") or []
    elif where == "postData/params":
        split = (marks.get("postData") or {}).get("params") or []
    else:
        return False
    return any(item.get("recordedIndex") == index for item in split)


def edit_targets(document, metas):
    """Every value an edit may change and encode, by kind: (entry, where,
    index, field)."""
    targets = {}
    for number, entry in enumerate(document["log"]["entries"]):
        request = entry["request"]
        for where, items in (("queryString", request.get("queryString")),
                             ("postData/params", (request.get("postData") or {}).get("params"))):
            for index, _ in enumerate(items or []):
                for field in ("name", "value"):
                    targets.setdefault(where, []).append((number, where, index, field))
        for index, header in enumerate(request["headers"]):
            if header["name"].lower() not in NOT_EDITED:
                targets.setdefault("headers", []).append((number, "headers", index, "value"))
        for index, _ in enumerate(request["cookies"]):
            targets.setdefault("cookies", []).append((number, "cookies", index, "value"))
        if metas[number].get("form") == "plain text":
            targets.setdefault("postData/text", []).append((number, "postData/text", None, None))
    for kind in list(targets):
        targets[kind] = [target for target in targets[kind]
                         if encodes_edits(document["log"]["entries"][target[0]], *target[1:])]
        if not targets[kind]:
            del targets[kind]
    return targets


def element(request, where, index):
    node = request
    for key in where.split("/"):
        node = node[key]
    return node if index is None else node[index]


def pointer(number, where, index, field):
    tail = "" if index is None else "/%d/%s" % (index, field)
    return "/log/entries/%d/request/%s%s" % (number, where, tail)


def current(request, where, index, field):
    found = element(request, where, index)
    return found if index is None else found[field]


def new_text(rng, taken, codec, field):
    """Random text (for a charset form only characters it holds) that is
    none of the texts the value had."""
    while True:
        text = random_text(rng, codec, 0 if field == "value" else 1, 12)
        if text not in taken:
            return text


def make_edit(rng, decoded, original, metas):
    targets = edit_targets(decoded, metas)
    if not targets:
        return None
    number, where, index, field = rng.choice(targets[rng.choice(sorted(targets))])
    codec = metas[number].get("codec", "utf-8") if where.startswith("postData") else "utf-8"
    taken = {current(decoded["log"]["entries"][number]["request"], where, index, field),
             current(original["log"]["entries"][number]["request"], where, index, field)}
    return {"entry": number, "where": where, "index": index, "field": field, "codec": codec,
            "new": new_text(rng, taken, codec, field), "pointer": pointer(number, where, index, field)}


def apply_edit(rng, decoded, edit, path):
    """As a user does it: json.load, one value changed, json.dump."""
    request = decoded["log"]["entries"][edit["entry"]]["request"]
    if edit["index"] is None:
        request["postData"]["text"] = edit["new"]
    else:
        element(request, edit["where"], edit["index"])[edit["field"]] = edit["new"]
    with open(path, "w", encoding="utf-8") as file:
        json.dump(decoded, file, ensure_ascii=rng.random() < 0.5, indent=rng.choice([None, 1, 2, 4]))


# ----------------------------------------------------------- what is sent

def same(label, was, now):
    if was != now:
        raise Failure("%s changed: %s -> %s" % (label, json.dumps(was, ensure_ascii=False)[:300],
                                                json.dumps(now, ensure_ascii=False)[:300]))


def without(mapping, *keys):
    return {key: value for key, value in mapping.items() if key not in keys}


def plus_style(text):
    """The recording wrote blanks as '+' (and never as %20)."""
    return "+" in text and "%20" not in text


def check_encoded(label, raw, new, codec, plus, where):
    """raw is new, encoded in the charset and in the recording's style:
    plus True for '+', False for %20, None for either."""
    problems = []
    if not re.fullmatch(r"[!-~]*", raw):
        problems.append("holds a blank, a control or non-ASCII character")
    if re.search(r"%(?![0-9A-F]{2})", raw):
        problems.append("has a '%' not followed by two uppercase hex digits")
    if plus is True and "%20" in raw:
        problems.append("writes a blank as %20 where the recording wrote '+'")
    if plus is False and "+" in raw:
        problems.append("writes '+' where the recording did not")
    if where == "cookie" and re.search(r'[;,"\\]', raw):
        problems.append("holds a character a cookie value cannot")
    try:
        got = decode(raw, codec, "strict")
    except UnicodeDecodeError:
        got = None
    if got != new:
        problems.append("reads %r, not %r" % (got, new))
    if problems:
        raise Failure("%s sent as %r: %s" % (label, raw, "; ".join(problems)))


def check_piece(label, was, now, edit, plus):
    """One name=value of a query or form body, with the edit in it."""
    was_name, was_equals, was_value = was.partition("=")
    now_name, now_equals, now_value = now.partition("=")
    if edit["field"] == "name":
        same(label + "'s value", was_equals + was_value, now_equals + now_value)
        check_encoded(label + "'s name", now_name, edit["new"], edit["codec"], plus, "query")
    else:
        same(label + "'s name", was_name, now_name)
        if not now_equals:
            raise Failure("%s: the edited value is sent without '=': %r" % (label, now))
        check_encoded(label + "'s value", now_value, edit["new"], edit["codec"], plus, "query")


def check_pieces(label, was, now, at, edit):
    """A query or form body: only the piece at `at` differs."""
    was_pieces, now_pieces = split_pieces(was), split_pieces(now)
    if len(was_pieces) != len(now_pieces):
        raise Failure("%s: %d parameters sent, %d recorded: %r" % (label, len(now_pieces), len(was_pieces), now))
    for index, (was_piece, now_piece) in enumerate(zip(was_pieces, now_pieces)):
        if index != at:
            same("%s parameter %d (not edited)" % (label, index), was_piece, now_piece)
    check_piece("%s parameter %d" % (label, at), was_pieces[at], now_pieces[at], edit, plus_style(was))


def split_url(url):
    before, hash_mark, fragment = url.partition("#")
    path, question_mark, query = before.partition("?")
    return path + question_mark, query, hash_mark + fragment


def check_url(was, now, edit, meta):
    if edit["where"] != "queryString" or "?" not in was:
        return same("request.url", was, now)
    (was_path, was_query, was_fragment), (now_path, now_query, now_fragment) = split_url(was), split_url(now)
    same("request.url before the query", was_path, now_path)
    same("request.url's fragment", was_fragment, now_fragment)
    check_pieces("request.url's query", was_query, now_query, meta["qmap"][edit["index"]], edit)


def as_sent(items, text):
    """The README's rule: every element is, byte for byte, one of the
    pieces as sent, each used once."""
    pieces = [piece.partition("=")[::2] for piece in split_pieces(text)]
    for item in items:
        if (item["name"], item["value"]) not in pieces:
            return False
        pieces.remove((item["name"], item["value"]))
    return True


def ambiguous(items):
    """Every element is its own decoding: nothing tells a list as sent
    from a decoded one."""
    return all("%" not in item[key] and "+" not in item[key] for item in items for key in ("name", "value"))


def check_list(label, was, now, edit, where, raw_text):
    """A recorded list: only the edited element may differ, written in its
    recorder's form (as sent, or as typed); raw_text is what the list was
    recorded beside."""
    if edit["where"] != where:
        return same(label, was, now)
    if len(was) != len(now):
        raise Failure("%s: %d elements, %d recorded" % (label, len(now), len(was)))
    for index, (was_item, now_item) in enumerate(zip(was, now)):
        if index != edit["index"]:
            same("%s/%d (not edited)" % (label, index), was_item, now_item)
    field, index = edit["field"], edit["index"]
    was_item, now_item = was[index], now[index]
    same("%s/%d apart from its %s" % (label, index, field), without(was_item, field), without(now_item, field))
    got = now_item[field]
    if raw_text is None:  # the list is the form: encoded in place
        return check_encoded("%s/%d/%s" % (label, index, field), got, edit["new"], edit["codec"],
                             plus_style(was_item[field]), "query")
    if ambiguous(was) and got == edit["new"]:  # as sent and decoded at once: either form
        return
    if as_sent(was, raw_text):  # either way of writing blanks says what the URL or body says
        return check_encoded("%s/%d/%s" % (label, index, field), got, edit["new"], edit["codec"], None, "query")
    same("%s/%d/%s (edited to %r)" % (label, index, field, edit["new"]), edit["new"], got)


def check_post(was, now, edit, meta):
    if was is None or now is None:
        return same("request.postData", was, now)
    same("request.postData apart from text and params", without(was, "text", "params"), without(now, "text", "params"))
    was_text, now_text = was.get("text"), now.get("text")
    if edit["where"] == "postData/text":
        check_encoded("request.postData.text", now_text, edit["new"], "utf-8", plus_style(was_text), "body")
    elif edit["where"] == "postData/params" and was_text:
        check_pieces("request.postData.text", was_text, now_text, meta["pmap"][edit["index"]], edit)
    else:
        same("request.postData.text", was_text, now_text)
    if "params" in was or "params" in now:
        check_list("request.postData.params", was.get("params"), now.get("params"), edit, "postData/params",
                   was_text or None)


def check_cookie_header(label, was, now, edit):
    """The Cookie header's pairs: the edited cookie's pair alone differs."""
    was_pairs, now_pairs = was.split("; "), now.split("; ")
    if len(was_pairs) != len(now_pairs):
        raise Failure("%s: %d pairs sent, %d recorded: %r" % (label, len(now_pairs), len(was_pairs), now))
    for index, (was_pair, now_pair) in enumerate(zip(was_pairs, now_pairs)):
        if index != edit["index"]:
            same("%s pair %d (not edited)" % (label, index), was_pair, now_pair)
    was_name, _, was_value = was_pairs[edit["index"]].partition("=")
    now_name, equals, now_value = now_pairs[edit["index"]].partition("=")
    same("%s pair %d's name" % (label, edit["index"]), was_name, now_name)
    check_encoded("%s pair %d's value" % (label, edit["index"]), now_value, edit["new"], "utf-8",
                  plus_style(was_value), "cookie")


def check_headers(was, now, edit):
    if len(was) != len(now):
        raise Failure("request.headers: %d sent, %d recorded" % (len(now), len(was)))
    for index, (was_header, now_header) in enumerate(zip(was, now)):
        label = "request.headers/%d (%s)" % (index, was_header["name"])
        if edit["where"] == "headers" and index == edit["index"]:
            same(label + " apart from its value", without(was_header, "value"), without(now_header, "value"))
            check_encoded(label, now_header["value"], edit["new"], "utf-8", plus_style(was_header["value"]), "header")
        elif edit["where"] == "cookies" and was_header["name"].lower() == "cookie":
            same(label + " apart from its value", without(was_header, "value"), without(now_header, "value"))
            check_cookie_header(label, was_header["value"], now_header["value"], edit)
        else:
            same(label, was_header, now_header)


def check_cookies(was, now, edit):
    if edit["where"] != "cookies":
        return same("request.cookies", was, now)
    if len(was) != len(now):
        raise Failure("request.cookies: %d, %d recorded" % (len(now), len(was)))
    for index, (was_cookie, now_cookie) in enumerate(zip(was, now)):
        label = "request.cookies/%d" % index
        if index != edit["index"]:
            same(label + " (not edited)", was_cookie, now_cookie)
            continue
        same(label + " apart from its value", without(was_cookie, "value"), without(now_cookie, "value"))
        check_encoded(label + "'s value", now_cookie["value"], edit["new"], "utf-8",
                      plus_style(was_cookie["value"]), "cookie")


REQUEST_PARTS = ("url", "headers", "cookies", "queryString", "postData")


def check_edited_entry(was, now, edit, meta):
    same("the entry apart from its request", without(was, "request"), without(now, "request"))
    was, now = was["request"], now["request"]
    same("the request apart from what an edit changes", without(was, *REQUEST_PARTS), without(now, *REQUEST_PARTS))
    check_url(was["url"], now["url"], edit, meta)
    check_post(was.get("postData"), now.get("postData"), edit, meta)
    check_headers(was["headers"], now["headers"], edit)
    check_cookies(was["cookies"], now["cookies"], edit)
    if "queryString" in was or "queryString" in now:
        query = split_url(was["url"])[1] if "?" in was["url"] else None
        check_list("request.queryString", was.get("queryString"), now.get("queryString"), edit, "queryString", query)


def check_sent(original, encoded, edit, metas):
    was, now = original["log"], encoded["log"]
    same("the log apart from its entries", without(was, "entries"), without(now, "entries"))
    if len(was["entries"]) != len(now["entries"]):
        raise Failure("%d entries written, %d recorded" % (len(now["entries"]), len(was["entries"])))
    for number, (was_entry, now_entry) in enumerate(zip(was["entries"], now["entries"])):
        if number != edit["entry"]:
            same("entry %d (not edited)" % number, was_entry, now_entry)
        else:
            check_edited_entry(was_entry, now_entry, edit, metas[number])


def check_undone(original, encoded, edit):
    """A warned edit is undone: the file is the recording, but for the
    edited element itself, which may keep the edit."""
    if edit["index"] is not None:
        was = element(original["log"]["entries"][edit["entry"]]["request"], edit["where"], edit["index"])
        now = element(encoded["log"]["entries"][edit["entry"]]["request"], edit["where"], edit["index"])
        if now.get(edit["field"]) == edit["new"]:
            now[edit["field"]] = was[edit["field"]]
    same("the file after a warned edit", original, encoded)


def names_edit(line, edit):
    element_pointer = edit["pointer"] if edit["index"] is None else edit["pointer"].rsplit("/", 1)[0]
    return element_pointer in line


def check_warned(stem, warnings, edit, original):
    unnamed = [line for line in warnings if not names_edit(line, edit)]
    if unnamed:
        raise Failure("a warning that does not name the edit at %s: %s" % (edit["pointer"], unnamed[0]))
    code, _, _ = run("--encode", "--strict", "--format", "har", "-o", stem + ".strict.har", "har", stem + ".edited.har")
    if code != 1:
        raise Failure("--strict exited %d after the warning %s" % (code, warnings[0]))
    check_undone(original, load(stem + ".encoded.har"), edit)


def check_edit(rng, stem, metas, stats):
    decoded, original = load(stem + ".decoded.har"), load(stem + ".har")
    edit = make_edit(rng, decoded, original, metas)
    if edit is None:
        return
    apply_edit(rng, decoded, edit, stem + ".edited.har")
    code, _, errors = run("--encode", "--format", "har", "-o", stem + ".encoded.har", "har", stem + ".edited.har")
    described = "%s edited to %r" % (edit["pointer"], edit["new"])
    if code:
        raise Failure("%s: encode exited %d: %s" % (described, code, errors.strip()))
    lines = errors.splitlines()
    warnings = [line for line in lines if line.startswith("dfe-convert: warning:")]
    if len(warnings) != len(lines):
        raise Failure("%s: encode wrote more than warnings: %s" % (described, errors.strip()))
    stats["edits"] += 1
    try:
        if warnings:
            check_warned(stem, warnings, edit, original)
            stats["warned"].append((describe_list(edit, metas), warnings[0]))
        else:
            check_sent(original, load(stem + ".encoded.har"), edit, metas)
    except Failure as failure:
        request = original["log"]["entries"][edit["entry"]]["request"]
        raise Failure("%s: %s\nrecorded request: %s" % (described, failure, json.dumps(request)[:1500]))


def describe_list(edit, metas):
    meta = metas[edit["entry"]]
    kind = {"queryString": meta.get("qlist"), "postData/params": meta.get("form")}.get(edit["where"], "")
    return "%s %s" % (edit["where"], kind) if kind else edit["where"]


# --------------------------------------------------------------- refusals

def linked(entry, index):
    """The params element stands for a parameter of the form body, as the
    decoded file's _urlencoding tells."""
    split = (entry["_urlencoding"].get("postData") or {}).get("params") or []
    return any(item.get("recordedIndex") == index for item in split)


def refusable(decoded, metas):
    """(entry, index) of the params of a form whose charset is not UTF-8:
    the form itself (no text), or linked to its text."""
    found = []
    for number, entry in enumerate(decoded["log"]["entries"]):
        meta = metas[number]
        if meta.get("codec", "utf-8") == "utf-8" or meta.get("form") in ("absent", "empty", "plain text"):
            continue
        for index, _ in enumerate(entry["request"]["postData"].get("params") or []):
            if meta["form"] == "params only" or linked(entry, index):
                found.append((number, index))
    return found


def check_refused(rng, stem, metas, stats):
    decoded = load(stem + ".decoded.har")
    places = refusable(decoded, metas)
    if not places or rng.random() < 0.5:
        return
    number, index = rng.choice(places)
    field = rng.choice(["name", "value"])
    text = random_text(rng, metas[number]["codec"])
    cut = rng.randint(0, len(text))
    new = text[:cut] + rng.choice(["😀", "中"] + (["€"] if metas[number]["codec"] == "iso-8859-1" else [])) + text[cut:]
    decoded["log"]["entries"][number]["request"]["postData"]["params"][index][field] = new
    with open(stem + ".refused.har", "w", encoding="utf-8") as file:
        json.dump(decoded, file, ensure_ascii=rng.random() < 0.5, indent=rng.choice([None, 2]))
    out = stem + ".refused-out.har"
    code, stdout, errors = run("--encode", "--format", "har", "-o", out, "har", stem + ".refused.har")
    element_pointer = "/log/entries/%d/request/postData/params/%d" % (number, index)
    named = [line for line in errors.splitlines() if element_pointer in line]
    # Neither the file nor the temporary one it is written through.
    written = [name for name in os.listdir(WORK) if name.startswith(os.path.basename(out))]
    if code != 2 or not named or written or stdout:
        raise Failure("%s/%s edited to %r, which the form's charset cannot hold: exit %d, %s, %s "
                      "(want exit 2, a line naming %s, no file)" % (
                          element_pointer, field, new, code, "wrote %s" % written if written else "no file",
                          errors.strip() or "nothing on stderr", element_pointer))
    stats["refused"] += 1


# ------------------------------------------------------------------- main

def run_case(number):
    rng = random.Random("%d/%d" % (SEED, number))
    document, metas = random_har(rng)
    recording, words = layout(rng, document)
    stem = os.path.join(WORK, "case%d" % number)
    with open(stem + ".har", "wb") as file:
        file.write(recording)
    stats = {"edits": 0, "warned": [], "refused": 0}
    try:
        check_fixed_point(stem, recording)
        check_edit(rng, stem, metas, stats)
        check_refused(rng, stem, metas, stats)
    except Failure as failure:
        return number, "%s\nlayout: %s" % (failure, words), stats
    for name in os.listdir(WORK):
        if name.startswith("case%d." % number):
            os.remove(os.path.join(WORK, name))
    return number, None, stats


def keep_only(number):
    """The files of the first failure, not those of later ones."""
    for name in os.listdir(WORK):
        if not name.startswith("case%d." % number):
            os.remove(os.path.join(WORK, name))


def report(totals):
    print("%d files decoded and encoded back, %d edits (%d warned instead of sent), %d refused characters" % (
        totals["files"], totals["edits"], len(totals["warned"]), totals["refused"]))
    kinds = {}
    for kind, _ in totals["warned"]:
        kinds[kind] = kinds.get(kind, 0) + 1
    for kind, count in sorted(kinds.items()):
        print("  warned: %3d edits of %s, e.g. %s" % (count, kind, next(w for k, w in totals["warned"] if k == kind)))


def main():
    numbers = [int(ONLY)] if ONLY else range(CASES)
    totals = {"files": 0, "edits": 0, "warned": [], "refused": 0}
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for number, failure, stats in pool.map(run_case, numbers):
            if failure:
                pool.shutdown(wait=True, cancel_futures=True)
                keep_only(number)
                print("FAIL seed %d file %d: %s" % (SEED, number, failure))
                print("rerun: DFE_PROPERTY_SEED=%d DFE_PROPERTY_ONLY=%d; files kept in %s (case%d.*)" % (
                    SEED, number, WORK, number))
                return 1
            totals["files"] += 1
            totals["edits"] += stats["edits"]
            totals["warned"] += stats["warned"]
            totals["refused"] += stats["refused"]
    shutil.rmtree(WORK, ignore_errors=True)
    print("seed %d:" % SEED, end=" ")
    report(totals)
    return 0


sys.exit(main())
