# Turns a Markdown document into a cram test of its transcripts: an indented
# code block whose first line is a command ("    $ ...") is one; every other
# indented line, and every line of a fenced block (C and Python code are
# indented too), becomes a comment. Inside a transcript a blank line stands
# for an empty line of output, as Markdown keeps it in the block, and blank
# lines at its end are the end of the block.
function flush(as_output) {
  for (; blanks > 0; blanks--) print (as_output ? "    " : "")
}
/^ *(```|~~~)/ { fenced = !fenced; flush(0); block = 0; print "#" $0; next }
fenced { print "#" $0; next }
/^[ \t]*$/ { if (block) blanks++; else print; after_blank = 1; next }
/^    / {
  if (!block && after_blank && /^    \$ /) { block = 1; transcript = 1 }
  else if (!block) { print "#" $0; after_blank = 0; next }
  flush(transcript)
  print (transcript ? $0 : "#" $0)
  next
}
{ flush(0); block = 0; after_blank = 0; print }
END { flush(0) }
