# Copies a fake outside program under its Windows name, pads it with zero bytes to a minimum
# size (an ELF ignores what follows its segments, a PE what follows its sections) and writes its SHA-256 (lower-case hex, no
# line end) to <name>.sha256 beside it.
#   cmake -DIN=<program> -DOUT=<components/x.exe> -DMIN_SIZE=<bytes> -P make_component.cmake
file(COPY_FILE "${IN}" "${OUT}.tmp")
file(SIZE "${OUT}.tmp" size)
if(size LESS MIN_SIZE)
  execute_process(COMMAND truncate -s "${MIN_SIZE}" "${OUT}.tmp" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot pad ${OUT}")
  endif()
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
file(SHA256 "${OUT}" digest)
file(WRITE "${OUT}.sha256" "${digest}")
