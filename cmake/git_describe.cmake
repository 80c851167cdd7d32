# Run at build time: writes OUT with the checkout's `git describe`, or an
# empty string outside a git checkout, touching OUT only when it changes so
# that nothing rebuilds for nothing.  Only the source tree's own .git counts:
# a release unpacked inside some other repository does not describe that one.
set(describe "")
set(old "")
if(EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --tags
    OUTPUT_VARIABLE describe
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE failed)
  if(failed)
    set(describe "")
  endif()
endif()
set(text "#pragma once\n#define VGA_GIT_DESCRIBE \"${describe}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUT}" "${text}")
endif()
