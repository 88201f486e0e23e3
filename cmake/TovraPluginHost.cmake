# tovra_host_native_plugins(<target>): the executable provides the plug-in interface to the modules it
# loads. Modules link none of the API's libraries, so that the process holds one copy of their state; the
# executable exports its symbols and takes these libraries whole, since a module may use any part of them.
function(tovra_host_native_plugins target)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    set(whole "")
    foreach(library Platform Ostrel Vimbra TovraApiCore TovraApi)
        string(APPEND whole " $<TARGET_FILE:${library}>")
    endforeach()
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive${whole} -Wl,--no-whole-archive")
    target_link_libraries(${target} PRIVATE Platform Ostrel Vimbra TovraApiCore TovraApi)
endfunction()
