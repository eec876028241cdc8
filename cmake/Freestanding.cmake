# A DLL without the C runtime: our own entry point, no startup files, no
# runtime DLLs; libgcc only statically, where the compiler needs it.
function(brevane_freestanding_dll target)
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU>:-ffreestanding -fno-exceptions -fno-rtti
      -fno-asynchronous-unwind-tables -fno-stack-protector>
    $<$<CXX_COMPILER_ID:MSVC>:/GS- /GR- /EHs-c->)
  # No timestamp, so two builds of one commit give the same bytes; NO_SEH,
  # since without the C runtime no structured exception handler exists;
  # the symbol table only in a debug build.
  target_link_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU>:-nostdlib -Wl,-e,_DllMain@12 -Wl,--enable-stdcall-fixup
      -Wl,--no-insert-timestamp -Wl,--no-seh $<$<NOT:$<CONFIG:Debug>>:-s>>
    $<$<CXX_COMPILER_ID:MSVC>:/NODEFAULTLIB /ENTRY:DllMain>)
  # The .def names the exports undecorated, as MSVC takes them; GNU ld then
  # resolves each to its stdcall symbol itself (stdcall fixup).
  # Only what the library references is imported; nothing else is linked.
  set_target_properties(${target} PROPERTIES LINK_LIBRARIES "")
endfunction()
