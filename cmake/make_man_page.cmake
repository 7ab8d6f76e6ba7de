# Makes the man page of PROGRAM from its --help and --version with help2man.
# Run with cmake -P and
#   -DHELP2MAN=... -DPROGRAM=... -DNAME="the NAME line" -DINCLUDE=file.h2m
#   -DPAGE=out/dfe-convert.1
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --name=${NAME} --include=${INCLUDE}
          --output=${PAGE} ${PROGRAM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}: ${status}")
endif()

# help2man dates the page "Month Year", which mandoc cannot parse; the ISO
# form reads the same to man and lints clean. TIMESTAMP follows
# SOURCE_DATE_EPOCH when it is set, as help2man does.
string(TIMESTAMP today "%Y-%m-%d" UTC)
file(READ ${PAGE} text)
string(REGEX REPLACE "(\n\\.TH [^ ]+ \"[0-9]+\" )\"[^\"]*\"" "\\1\"${today}\"" text "${text}")
file(WRITE ${PAGE} "${text}")

