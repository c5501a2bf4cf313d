# Applied per target through qa_target_defaults(), so third-party headers pulled in as
# SYSTEM keep their own warnings out of our build.
add_library(qa_warnings INTERFACE)
target_compile_options(qa_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::optional members as maybe-uninitialized at -O2 where they cannot be.
  target_compile_options(qa_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The room server's locks say what they guard and who needs them (roomservice/Locking.h):
  # a call made without the lock it needs does not compile.
  target_compile_options(qa_warnings INTERFACE -Wthread-safety)
endif()
if(QA_WERROR)
  target_compile_options(qa_warnings INTERFACE -Werror)
endif()

add_library(qa_sanitize INTERFACE)
if(QA_FUZZ)
  # Every library carries the fuzzer's coverage hooks; only the fuzz targets link its main().
  # clang 14 cannot emit its indirect-call check (function) in the server's coroutines.
  target_compile_options(qa_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize=function -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qa_sanitize INTERFACE -fsanitize=address,undefined)
elseif(QA_SANITIZE)
  target_compile_options(qa_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(qa_sanitize INTERFACE -fsanitize=address,undefined)
elseif(QA_TSAN)
  target_compile_options(qa_sanitize INTERFACE -fsanitize=thread)
  target_link_options(qa_sanitize INTERFACE -fsanitize=thread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC warns that Asio's fences are invisible to the sanitizer; its own atomics and locks
    # are what the room state relies on, and those it sees.
    target_compile_options(qa_sanitize INTERFACE -Wno-tsan)
  endif()
endif()

function(qa_target_defaults target)
  target_link_libraries(${target} PRIVATE qa_warnings)
  target_link_libraries(${target} PUBLIC qa_sanitize)
endfunction()
