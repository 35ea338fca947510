# Run by CPack on the staged files before it packs them. CMake makes the directories it
# creates on the way with the builder's umask taken off; the package's must be 0755
# whatever that umask is (the files' own modes are set by install()).
if(NOT CPACK_TEMPORARY_INSTALL_DIRECTORY MATCHES "/_CPack_Packages/")
  message(FATAL_ERROR "not CPack's staging directory: '${CPACK_TEMPORARY_INSTALL_DIRECTORY}'")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path ${staged})
  if(IS_DIRECTORY ${path})
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
