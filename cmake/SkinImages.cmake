# The skin's images of these folders, named <id>.png, as orvessa_embed
# arguments (PNG <id> <file>...) in `out_args` and their files in `out_deps`.
# Images of a later folder replace those of the same id in an earlier one.
#
# <id>@2x.png beside <id>.png is the same image drawn at twice the size
# (resource PNG@2x <id>, for screens at scale 2). It goes with the folder
# whose <id>.png wins: a later folder's image without one is drawn doubled,
# never with the double of an image it replaced.
function(orvessa_skin_images out_args out_deps)
  set(glob_flags CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(glob_flags)
  endif()
  set(ids)
  foreach(dir IN LISTS ARGN)
    file(GLOB pngs ${glob_flags} ${dir}/*.png)
    list(FILTER pngs EXCLUDE REGEX "@2x\\.png$")
    foreach(png IN LISTS pngs)
      get_filename_component(id ${png} NAME_WE)
      set(image_${id} ${png})
      unset(image2x_${id})
      if(EXISTS ${dir}/${id}@2x.png)
        set(image2x_${id} ${dir}/${id}@2x.png)
      endif()
      list(APPEND ids ${id})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES ids)
  set(args)
  set(deps)
  foreach(id IN LISTS ids)
    list(APPEND args "PNG" "${id}" "${image_${id}}")
    list(APPEND deps ${image_${id}})
    if(DEFINED image2x_${id})
      list(APPEND args "PNG@2x" "${id}" "${image2x_${id}}")
      list(APPEND deps ${image2x_${id}})
    endif()
  endforeach()
  set(${out_args} ${args} PARENT_SCOPE)
  set(${out_deps} ${deps} PARENT_SCOPE)
endfunction()
