# Writes the header that holds the git revision the programs are built from:
#   cmake -DSOURCE_DIR=<tree> -DOUTPUT=<header> -P scripts/version.cmake
# The build runs it every time; the header is rewritten only when the
# revision changes, so a build after a commit recompiles the one unit that
# includes it and relinks the programs, nothing else. A tree that is not a
# checkout of its own (a release tarball, also one unpacked inside some other
# repository) has no revision.
set(revision "")
find_program(VELTOR_GIT git)
if(VELTOR_GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${VELTOR_GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE topStatus ERROR_QUIET)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(topStatus EQUAL 0 AND NOT top STREQUAL "")
    file(REAL_PATH "${top}" top)
  endif()
  if(topStatus EQUAL 0 AND top STREQUAL source)
    # The abbreviated commit, "-dirty" when the tree differs from it.
    execute_process(COMMAND "${VELTOR_GIT}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12 --exclude=*
                    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE describeStatus ERROR_QUIET)
    if(describeStatus EQUAL 0 AND described MATCHES "^[0-9a-f]+(-dirty)?$")
      set(revision "${described}")
    endif()
  endif()
endif()

set(text "// Made by the build (scripts/version.cmake); not kept in the tree.\n")
string(APPEND text "#pragma once\n#define VELTOR_REVISION \"${revision}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
