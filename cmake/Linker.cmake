# A dozen test programs each link the whole game; LLVM's linker does that several times faster
# than the default one, so it is used wherever it is installed.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QA_HAS_LLD)
if(QA_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()
