include_guard(GLOBAL)

# quorlin_targets_below(<folder> <out>): every target defined in <folder> and the folders added
# below it, each folder's in the order they were made.
function(quorlin_targets_below top out)
  set(all)
  set(folders ${top})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
