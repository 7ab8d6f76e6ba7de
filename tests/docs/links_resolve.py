"""Every relative link of the documents leads somewhere: the file exists,
and a #fragment names a heading of it, as GitHub makes heading anchors
(lowercase, punctuation but '-' dropped, blanks as '-').

Usage: links_resolve.py DOCUMENT...
"""
import os
import re
import sys

FENCE = re.compile(r"^(```|~~~).*?^\1", re.S | re.M)


def anchors(path):
    text = FENCE.sub("", open(path, encoding="utf-8").read())
    names = set()
    for heading in re.findall(r"^#+\s+(.*)$", text, re.M):
        name = re.sub(r"[^\w\- ]", "", heading.strip().lower())
        names.add(name.replace(" ", "-"))
    return names


def broken_links(document):
    text = FENCE.sub("", open(document, encoding="utf-8").read())
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, fragment = target.partition("#")
        full = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
        if not os.path.exists(full):
            yield f"{document}: ({target}): no such file"
        elif fragment and full.endswith(".md") and fragment not in anchors(full):
            yield f"{document}: ({target}): no heading '{fragment}' there"


def main(documents):
    problems = [line for document in documents for line in broken_links(document)]
    for line in problems:
        print(line)
    if not problems:
        print(f"the links of {len(documents)} documents resolve")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
