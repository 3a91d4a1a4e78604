# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(TAVRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # LeakSanitizer (GCC 12) can crash at exit while scanning the dynamic TLS
  # of a library first loaded by dlopen; libcrypto comes that way with the
  # panel library. Loaded at start, its TLS is static.
  add_link_options("LINKER:--push-state,--no-as-needed" -lcrypto "LINKER:--pop-state")
endif()
if(TAVRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TAVRO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
