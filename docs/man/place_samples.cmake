# Writes manual page IN to OUT with @VGA_SAMPLES_DIR@, where the examples
# find the sample pictures, replaced by SAMPLES: the source tree's samples
# for the page in the build tree, the installed ones at install time, so
# that the examples run as written under any prefix.
file(READ ${IN} page)
string(REPLACE "@VGA_SAMPLES_DIR@" "${SAMPLES}" page "${page}")
file(WRITE ${OUT} "${page}")
