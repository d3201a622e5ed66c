# Turns the build's documents and images into a table linked into the program:
# type + id -> bytes, looked up with FindResource (framework/Resources.h).
add_executable(orvessa_embed tools/embed_resources.cpp)

configure_file(${ORVESSA_CONFIG_XML} ${CMAKE_BINARY_DIR}/generated/res/config.xml @ONLY)

set(_res_args "XML" "400" "${CMAKE_BINARY_DIR}/generated/res/config.xml"
              "XML" "401" "${ORVESSA_SKIN_XML}")
set(_res_deps ${CMAKE_BINARY_DIR}/generated/res/config.xml ${ORVESSA_SKIN_XML})
file(GLOB _pngs CONFIGURE_DEPENDS ${ORVESSA_SKIN_IMAGES}/*.png)
foreach(_png IN LISTS _pngs)
  get_filename_component(_id ${_png} NAME_WE)
  list(APPEND _res_args "PNG" "${_id}" "${_png}")
  list(APPEND _res_deps ${_png})
endforeach()
# The application icon: resource ICON 128, one entry per size (id 128 is the largest).
file(GLOB _icons CONFIGURE_DEPENDS ${ORVESSA_ICON_DIR}/*.png)
foreach(_icon IN LISTS _icons)
  get_filename_component(_size ${_icon} NAME_WE)
  list(APPEND _res_args "ICON${_size}" "128" "${_icon}")
  list(APPEND _res_deps ${_icon})
endforeach()

# Menus: resource MENU <id>, from res/menu/<id>.xml.
file(GLOB _menus CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/res/menu/*.xml)
foreach(_menu IN LISTS _menus)
  get_filename_component(_id ${_menu} NAME_WE)
  list(APPEND _res_args "MENU" "${_id}" "${_menu}")
  list(APPEND _res_deps ${_menu})
endforeach()

set(_res_cpp ${CMAKE_BINARY_DIR}/generated/EmbeddedResources.cpp)
add_custom_command(OUTPUT ${_res_cpp}
  COMMAND orvessa_embed ${_res_cpp} ${_res_args}
  DEPENDS orvessa_embed ${_res_deps}
  COMMENT "Embedding resources")
add_library(orvessa_resources STATIC ${_res_cpp})
target_include_directories(orvessa_resources PRIVATE ${CMAKE_SOURCE_DIR})
