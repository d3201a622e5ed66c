# cmake -DWORK=<empty folder> -P SkinImagesTest.cmake
# Which image files the build embeds from a chain of skin folders.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SkinImages.cmake)

file(REMOVE_RECURSE ${WORK})
# The built-in folder: 1 and 2 with their doubles, 3 without.
# An operator's folder: its own 1 without a double, 2 with one, and 4.
foreach(f base/1.png base/1@2x.png base/2.png base/2@2x.png base/3.png
          own/1.png own/2.png own/2@2x.png own/4.png own/5@2x.png)
  file(WRITE ${WORK}/${f} "")
endforeach()

orvessa_skin_images(args deps ${WORK}/base ${WORK}/own)
set(expected
  PNG 1 ${WORK}/own/1.png
  PNG 2 ${WORK}/own/2.png PNG@2x 2 ${WORK}/own/2@2x.png
  PNG 3 ${WORK}/base/3.png
  PNG 4 ${WORK}/own/4.png)
if(NOT args STREQUAL expected)
  message(FATAL_ERROR "embedded:\n  ${args}\nexpected:\n  ${expected}")
endif()
list(LENGTH deps count)
if(NOT count EQUAL 5)
  message(FATAL_ERROR "files: ${deps}")
endif()

# The built-in folder alone keeps its doubles.
orvessa_skin_images(args deps ${WORK}/base)
set(expected
  PNG 1 ${WORK}/base/1.png PNG@2x 1 ${WORK}/base/1@2x.png
  PNG 2 ${WORK}/base/2.png PNG@2x 2 ${WORK}/base/2@2x.png
  PNG 3 ${WORK}/base/3.png)
if(NOT args STREQUAL expected)
  message(FATAL_ERROR "embedded:\n  ${args}\nexpected:\n  ${expected}")
endif()
file(REMOVE_RECURSE ${WORK})
