# The include rules of the program's layers (ARCHITECTURE.md, "Layers").
#
# Included by CMakeLists.txt, which checks once at configure time, and run by
# the build (cmake -P, with DELK_SOURCE_DIR and DELK_LAYERS_LIST) whenever a
# program source changed, so a new upward include fails the next build:
#
# - a delk_base source includes only delk_base sources;
# - platform/ includes nothing of the other program folders;
# - link/ includes nothing of devices/ or db/;
# - devices/ includes nothing of db/, but for the exceptions listed below.
#
# Folders further up (db/ and app/) may include those below; the window's
# folders still include app/ (the window and its helpers).

# Upward includes that are known and still to be turned round, as
# "source>header". An include not listed here fails, and so does an entry
# that no longer occurs (take it out of the list).
set(DELK_LAYER_EXCEPTIONS)

# The folders a source's folder may not include from.
function(delk_forbidden_folders source out)
  if(source MATCHES "^platform/")
    set(forbidden app link devices db)
  elseif(source MATCHES "^link/")
    set(forbidden devices db)
  elseif(source MATCHES "^devices/")
    set(forbidden db)
  else()
    set(forbidden)
  endif()
  set(${out} ${forbidden} PARENT_SCOPE)
endfunction()

# Checks every quoted include of the program sources (paths relative to
# source_dir) and stops with every breach found.
function(delk_check_layers source_dir base_sources program_sources)
  set(breaches)
  set(seen)
  foreach(src ${program_sources})
    list(FIND base_sources ${src} in_base)
    delk_forbidden_folders(${src} forbidden)
    file(STRINGS ${source_dir}/${src} includes REGEX "^#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      if(NOT in_base EQUAL -1)
        list(FIND base_sources ${header} found)
        if(found EQUAL -1)
          list(APPEND breaches "${src} is in delk_base but includes ${header}, which is not")
        endif()
      endif()
      string(REGEX REPLACE "/.*" "" folder "${header}")
      list(FIND forbidden "${folder}" below)
      if(NOT below EQUAL -1)
        list(FIND DELK_LAYER_EXCEPTIONS "${src}>${header}" known)
        if(known EQUAL -1)
          list(APPEND breaches "${src} includes ${header}: ${folder}/ is above it")
        else()
          list(APPEND seen "${src}>${header}")
        endif()
      endif()
    endforeach()
  endforeach()
  foreach(exception ${DELK_LAYER_EXCEPTIONS})
    list(FIND seen "${exception}" found)
    if(found EQUAL -1)
      list(APPEND breaches "the exception ${exception} in cmake/layers.cmake no longer occurs: take it out")
    endif()
  endforeach()
  if(breaches)
    list(JOIN breaches "\n  " text)
    message(FATAL_ERROR "Layers (ARCHITECTURE.md, \"Layers\"):\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  include(${DELK_LAYERS_LIST})
  delk_check_layers(${DELK_SOURCE_DIR} "${DELK_BASE_SOURCES}" "${DELK_PROGRAM_SOURCES}")
endif()
