"""Code the documents show is code the suite builds and runs: every fenced
block in a document is an excerpt of a file of the tree, named after its
language on the opening fence (```c examples/host.c), its lines found there
in the same order, each whole and without a line between them.

Usage: excerpts_agree.py SOURCE_DIR DOCUMENT...
"""
import os
import re
import sys

BLOCK = re.compile(r"^```(\S*)[ \t]*(\S*)[ \t]*\n(.*?)^```[ \t]*$", re.S | re.M)
# Blocks of commands to type or of plain text, not code.
COMMANDS = {"", "text", "sh", "console"}


def problems(source, document):
    text = open(document, encoding="utf-8").read()
    for language, path, body in BLOCK.findall(text):
        if language in COMMANDS:
            continue
        lines = body.rstrip("\n").split("\n")
        if not path:
            yield f"{document}: a ```{language} block names no file it is taken from: {lines[0]}"
            continue
        full = os.path.join(source, path)
        if not os.path.isfile(full):
            yield f"{document}: ```{language} {path}: no such file"
            continue
        with open(full, encoding="utf-8") as f:
            held = f.read().split("\n")
        starts = [i for i, line in enumerate(held) if line == lines[0]]
        if not any(held[i:i + len(lines)] == lines for i in starts):
            yield f"{document}: ```{language} {path}: the block is not a run of lines of {path}"


def main():
    source, documents = sys.argv[1], sys.argv[2:]
    found = [p for document in documents for p in problems(source, document)]
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
