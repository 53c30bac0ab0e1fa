# The layers, checked when the build is configured: nothing below the widget layer
# may reach Qt through its libraries, however indirectly. (The built command-line
# executable is checked once more with readelf: cmake/CheckNoQt.cmake.)
function(pendrel_collect_links target out)
  set(seen ${${out}})
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  if(TARGET ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${interface})
      if(link AND NOT link MATCHES "^\\$<")
        pendrel_collect_links(${link} seen)
      endif()
    endforeach()
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

foreach(layer pendrel_rtl pendrel_core pendrel_ini pendrel_forms pendrel_formtexts pendrel_components pendrel_app
              pendrel)
  set(reached)
  pendrel_collect_links(${layer} reached)
  foreach(link ${reached})
    if(link MATCHES "^Qt6::|^pendrel_gui$|^pendrel_resources$")
      message(FATAL_ERROR "${layer} reaches ${link}: only the widget layer and the window program may link Qt")
    endif()
  endforeach()
endforeach()

# The include folders, proved on every build: each library's compile (and the
# command-line executable's) takes one more source, written here, that stops the
# build with #error when a layer it does not link can be included, or one it links
# cannot; the same source includes every header of the library's own layer, so that
# a header reaching upward fails even where no source of its layer includes it.
# A layer is a folder its headers are named from and the pattern of those headers.
set(pendrel_layer_rtl ${CMAKE_SOURCE_DIR}/framework rtl/*.h)
set(pendrel_layer_core ${CMAKE_SOURCE_DIR}/framework core/*.h)
set(pendrel_layer_ini ${CMAKE_SOURCE_DIR}/framework ini/*.h)
set(pendrel_layer_forms ${CMAKE_SOURCE_DIR}/framework forms/*.h)
set(pendrel_layer_qt ${CMAKE_SOURCE_DIR}/framework qt/*.h)
set(pendrel_layer_formtexts ${CMAKE_SOURCE_DIR}/resources *.h)
set(pendrel_layer_components ${CMAKE_SOURCE_DIR}/components *.h aprstore/*.h)
set(pendrel_layer_app ${CMAKE_SOURCE_DIR}/app *.h id3v2/*.h)
set(pendrel_layers rtl core ini forms qt formtexts components app)

# pendrel_check_includes(TARGET OWN SEES...): OWN is the layer whose headers TARGET
# compiles ("" for none), SEES every layer its compile may see, OWN among them.
function(pendrel_check_includes target own)
  set(sees ${ARGN})
  set(text "// Written by cmake/Layering.cmake: what ${target} may include, and its own headers.\n")
  foreach(layer ${pendrel_layers})
    set(spec ${pendrel_layer_${layer}})
    list(POP_FRONT spec root)
    list(TRANSFORM spec PREPEND ${root}/)
    file(GLOB headers CONFIGURE_DEPENDS ${spec})
    list(SORT headers)
    if(NOT headers)
      message(FATAL_ERROR "the layer ${layer} has no headers in ${root}")
    endif()
    list(GET headers 0 sample)
    file(RELATIVE_PATH sample ${root} ${sample})
    if(layer IN_LIST sees)
      string(APPEND text "#if !__has_include(\"${sample}\")\n"
        "#error \"${target} links the layer ${layer} but cannot include its headers (${sample})\"\n#endif\n")
    else()
      string(APPEND text "#if __has_include(\"${sample}\")\n"
        "#error \"${target} can include ${sample}, of the layer ${layer} that it does not link\"\n#endif\n")
    endif()
    if(layer STREQUAL own)
      foreach(header ${headers})
        file(RELATIVE_PATH header ${root} ${header})
        string(APPEND text "#include \"${header}\"\n")
      endforeach()
    endif()
  endforeach()
  set(probe ${CMAKE_BINARY_DIR}/layers/check/${target}.cpp)
  file(CONFIGURE OUTPUT ${probe} CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE ${probe})
endfunction()

pendrel_check_includes(pendrel_rtl rtl rtl)
pendrel_check_includes(pendrel_core core rtl core)
pendrel_check_includes(pendrel_ini ini rtl ini)
pendrel_check_includes(pendrel_forms forms rtl core forms)
pendrel_check_includes(pendrel_gui qt rtl core forms qt)
pendrel_check_includes(pendrel_formtexts formtexts rtl formtexts)
pendrel_check_includes(pendrel_components components rtl core ini forms components)
pendrel_check_includes(pendrel_app app rtl core ini forms formtexts components app)
pendrel_check_includes(pendrel "" rtl core ini forms formtexts components app)
# The tag reader module is TagLib's side of a plain interface: none of the program.
pendrel_check_includes(pendrel_id3v2 "")
