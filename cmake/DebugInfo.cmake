# Every test links the whole game, so uncompressed debug information fills gigabytes per build.
include(CheckLinkerFlag)
check_linker_flag(CXX -gz=zlib QA_HAS_COMPRESSED_DEBUG)
if(QA_HAS_COMPRESSED_DEBUG)
  add_compile_options(-gz=zlib)
  add_link_options(-gz=zlib)
endif()
