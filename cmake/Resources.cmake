# Turns a build's documents and images into a table linked into a program:
# type + id -> bytes, looked up with FindResource (framework/system/Resources.h).
# Each program links exactly one such table.
add_executable(orvessa_embed tools/embed_resources.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/SkinImages.cmake)

# orvessa_add_resources(NAME CONFIG <xml.in> SKIN <xml> IMAGES <dir>... ICONS <dir>
#                       [VERSION <a.b.c.d>] [UPDATE_PUBKEY <base64 line>])
# Images of a later folder replace those of the same id in an earlier one.
# The client's version (default: the project's) and the key its update
# packages must be signed with (default: the build's) belong to the program,
# so that one build tree can hold two versions of it.
function(orvessa_add_resources name)
  cmake_parse_arguments(R "" "CONFIG;SKIN;ICONS;VERSION;UPDATE_PUBKEY" "IMAGES" ${ARGN})
  set(gen ${CMAKE_BINARY_DIR}/generated/${name})
  configure_file(${R_CONFIG} ${gen}/config.xml @ONLY)
  if(NOT DEFINED R_VERSION)
    set(R_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT DEFINED R_UPDATE_PUBKEY)
    set(R_UPDATE_PUBKEY "${ORVESSA_EFFECTIVE_UPDATE_PUBKEY}")
  endif()
  file(CONFIGURE OUTPUT ${gen}/version.txt CONTENT "${R_VERSION}")
  file(CONFIGURE OUTPUT ${gen}/update-key.txt CONTENT "${R_UPDATE_PUBKEY}")

  set(args "XML" "400" "${gen}/config.xml" "XML" "401" "${R_SKIN}"
           "VERSION" "1" "${gen}/version.txt" "UPDATEKEY" "1" "${gen}/update-key.txt")
  set(deps ${gen}/config.xml ${R_SKIN} ${gen}/version.txt ${gen}/update-key.txt)
  orvessa_skin_images(image_args image_deps ${R_IMAGES})
  list(APPEND args ${image_args})
  list(APPEND deps ${image_deps})
  # The application icon: resources ICON<size>, all with id 128.
  file(GLOB icons CONFIGURE_DEPENDS ${R_ICONS}/*.png)
  foreach(icon IN LISTS icons)
    get_filename_component(size ${icon} NAME_WE)
    list(APPEND args "ICON${size}" "128" "${icon}")
    list(APPEND deps ${icon})
  endforeach()
  # Menus: resource MENU <id>, from res/menu/<id>.xml.
  file(GLOB menus CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/menu/*.xml)
  foreach(menu IN LISTS menus)
    get_filename_component(id ${menu} NAME_WE)
    list(APPEND args "MENU" "${id}" "${menu}")
    list(APPEND deps ${menu})
  endforeach()

  add_custom_command(OUTPUT ${gen}/EmbeddedResources.cpp
    COMMAND orvessa_embed ${gen}/EmbeddedResources.cpp ${args}
    DEPENDS orvessa_embed ${deps}
    COMMENT "Embedding resources of ${name}")
  # An object library: its table is linked in whole, wherever it stands on the line.
  add_library(${name} OBJECT ${gen}/EmbeddedResources.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# The build's own: the game's configuration, skin, images and icon.
orvessa_add_resources(orvessa_resources
  CONFIG ${ORVESSA_CONFIG_XML} SKIN ${ORVESSA_SKIN_XML} IMAGES ${ORVESSA_SKIN_IMAGES} ICONS ${ORVESSA_ICON_DIR})
