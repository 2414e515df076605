# Run as a script: writes the README as a package ships it, with the licence
# linked under the name it has there (LICENCE) and the development notes, which
# stay in the source tree, named in words. SOURCE and OUTPUT are the two files.
file(READ ${SOURCE} text)
foreach(link IN ITEMS "[LICENSE](LICENSE)" "[docs/DEVELOPMENT.md](docs/DEVELOPMENT.md)")
  string(FIND "${text}" "${link}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE} no longer links ${link}: say here what the package ships instead")
  endif()
endforeach()
string(REPLACE "[LICENSE](LICENSE)" "[${LICENCE}](${LICENCE})" text "${text}")
string(REPLACE "[docs/DEVELOPMENT.md](docs/DEVELOPMENT.md)" "docs/DEVELOPMENT.md in the source repository" text "${text}")
file(WRITE ${OUTPUT} "${text}")
