# Writes a STRINGTABLE with the benchmark catalogue of N entries (texts.h:
# IdAt, TextOf) for a resource-only DLL.
# Usage: cmake -DN=<count> -DOUT=<file.rc> -P write-strings-rc.cmake
if(NOT DEFINED N OR NOT DEFINED OUT)
  message(FATAL_ERROR "usage: cmake -DN=<count> -DOUT=<file.rc> -P write-strings-rc.cmake")
endif()
# Octal escapes: é 351, ° 260, à 340. An octal escape takes at most three
# digits, so the id digits that follow stay digits.
file(WRITE "${OUT}.part" "STRINGTABLE\nBEGIN\n")
set(lines "")
math(EXPR last "${N} - 1")
foreach(k RANGE 0 ${last})
  math(EXPR id "(${k} * 40503) % 65536")
  string(LENGTH "${id}" width)
  math(EXPR pad "5 - ${width}")
  string(REPEAT "0" ${pad} zeros)
  string(APPEND lines "  ${id}, L\"Entr\\351e n\\260${zeros}${id} : r\\351glage \\340 faire\"\n")
  # Appending to one long string copies it every time: flush in slices.
  math(EXPR slice "${k} % 512")
  if(slice EQUAL 511)
    file(APPEND "${OUT}.part" "${lines}")
    set(lines "")
  endif()
endforeach()
file(APPEND "${OUT}.part" "${lines}END\n")
file(RENAME "${OUT}.part" "${OUT}")
