# tarvo_embed_tree(<target> <dir> [FUNCTION <qualified C++ name>] [PREFIX <root>]
#                  [INDEX <qualified C++ name>]
#                  [DEPENDS <files or targets that write <dir>>])
#
# Creates the static library <target> that links the directory <dir> into a
# program as a tarvo::resource::Tree, its files under "<root>/" (default
# "api-meta"). FUNCTION names the accessor returning that tree (default
# tarvo::resource::embedded::<target>); the generated header <target>.h
# declares it. The packing re-runs when a file of <dir> is edited, added or
# removed (the depfile names every file and directory); DEPENDS orders the
# packing after a step that generates the tree at build time.
#
# INDEX, for a catalogue tree, also loads <dir>/products.json at build time
# with the catalogue's own decoder (the host tool tarvo_catalogue_index) and
# links the result as the accessor INDEX returning a tarvo::catalogue::Index,
# declared in <target>_index.h. A tree that does not load still builds: its
# index holds the message the program stops with.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Cached so that the function works from any directory.
set(TARVO_EMBED_TREE_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")

function(tarvo_embed_tree target dir)
  cmake_parse_arguments(E "" "FUNCTION;PREFIX;INDEX" "DEPENDS" ${ARGN})
  if(NOT E_FUNCTION)
    string(MAKE_C_IDENTIFIER "${target}" ident)
    set(E_FUNCTION "tarvo::resource::embedded::${ident}")
  endif()
  if(NOT E_PREFIX)
    set(E_PREFIX "api-meta")
  endif()
  get_filename_component(dir "${dir}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "tarvo_embed_tree(${target}): ${dir} is not a directory")
  endif()

  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_tree.py)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.embed)
  set(outputs ${out}/${target}.blob ${out}/${target}.S ${out}/${target}.h ${out}/${target}.cpp)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${TARVO_EMBED_TREE_PYTHON} ${script}
            --root ${dir} --prefix ${E_PREFIX} --out-dir ${out}
            --name ${target} --function ${E_FUNCTION}
    DEPENDS ${script} ${E_DEPENDS}
    DEPFILE ${out}/${target}.d
    COMMENT "Embedding ${dir} as ${E_PREFIX}/"
    VERBATIM)
  # .incbin is invisible to the assembler's dependency scan.
  set_source_files_properties(${out}/${target}.S PROPERTIES OBJECT_DEPENDS ${out}/${target}.blob)

  set(sources ${out}/${target}.S ${out}/${target}.cpp)
  if(E_INDEX)
    add_custom_command(
      OUTPUT ${out}/${target}_index.cpp ${out}/${target}_index.h
      COMMAND tarvo_catalogue_index --root ${dir} --out-dir ${out} --name ${target} --function ${E_INDEX}
      DEPENDS tarvo_catalogue_index ${E_DEPENDS}
      DEPFILE ${out}/${target}_index.d
      COMMENT "Indexing the catalogue ${dir}"
      VERBATIM)
    list(APPEND sources ${out}/${target}_index.cpp)
  endif()

  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${out})
  target_link_libraries(${target} PUBLIC tarvo_resource_tree)
endfunction()
