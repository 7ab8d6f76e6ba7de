# The HAR that `dfe-convert --format har` wrote, with every value it lists as
# converted put back as recorded ($recorded), the body's "encoding" with it,
# and "_urlencoding" taken out: what is left must be the recording.
def pathOf: ltrimstr("/") | split("/") | map(if test("^[0-9]+$") then tonumber else . end);
def restoreEncoding($recorded; $holder):
  if ($recorded | getpath($holder) | has("encoding"))
  then setpath($holder + ["encoding"]; $recorded | getpath($holder + ["encoding"]))
  else delpaths([$holder + ["encoding"]]) end;
$recorded[0] as $har
| .log.entries |= [to_entries[] | .key as $i | .value
    | $har.log.entries[$i] as $entry
    | ._urlencoding.converted as $converted
    | reduce ($converted[] | pathOf) as $p (.; setpath($p; $entry | getpath($p)))
    | if ($converted | index(["/response/content/text"])) then restoreEncoding($entry; ["response", "content"]) else . end
    | if ($converted | index(["/request/postData/text"])) then restoreEncoding($entry; ["request", "postData"]) else . end
    | del(._urlencoding)]
