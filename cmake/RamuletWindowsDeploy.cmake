# Puts what ramulet.exe needs to start next to it in the build folder, as
# windeployqt would: Qt's DLLs (QScintilla is built in: third_party/), the
# mingw runtime's DLLs, the platform and style plugins, Qt's Japanese
# translation, a qt.conf that makes the executable's folder Qt's prefix, and
# the monospace font of 表示 > 等幅フォント with its licence (no Windows font
# draws box drawing at half the width of kanji), taken from the host's
# Debian package.

# The file of an imported target (a DLL or a plugin), at configure time.
function(ramulet_imported_file out target)
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION)
    get_target_property(file ${target} ${property})
    if(file)
      set(${out} "${file}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(ramulet_deploy_qt_runtime target)
  set(dlls "")
  foreach(library Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    ramulet_imported_file(file ${library})
    if(file)
      list(APPEND dlls "${file}")
    endif()
  endforeach()
  ramulet_imported_file(core Qt6::Core)
  get_filename_component(qt_bin "${core}" DIRECTORY)
  # The runtime the compiler links against; the Qt build's own copy where
  # the compiler does not say.
  foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${name}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      set(found "${qt_bin}/${name}")
    endif()
    list(APPEND dlls "${found}")
  endforeach()
  ramulet_imported_file(platform_plugin Qt6::QWindowsIntegrationPlugin)
  ramulet_imported_file(style_plugin Qt6::QWindowsVistaStylePlugin)
  # Qt's translation files are the same on every system; the host's copy
  # serves when the Qt for Windows comes without them.
  find_file(RAMULET_QTBASE_JA qtbase_ja.qm
    PATHS "${qt_bin}/../translations" /usr/share/qt6/translations
    NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/qt.conf" "[Paths]\nPrefix = .\n")
  file(GLOB monospace_font /usr/share/fonts/truetype/naver-d2coding/*.ttc)
  set(monospace_licence /usr/share/doc/fonts-naver-d2coding/copyright)
  if(monospace_font AND EXISTS "${monospace_licence}")
    configure_file("${monospace_licence}" "${CMAKE_CURRENT_BINARY_DIR}/D2Coding-LICENSE.txt" COPYONLY)
    list(APPEND monospace_font "${CMAKE_CURRENT_BINARY_DIR}/D2Coding-LICENSE.txt")
  else()
    set(monospace_font "")
  endif()

  set(dir "$<TARGET_FILE_DIR:${target}>")
  set(commands
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${dlls} "${CMAKE_CURRENT_BINARY_DIR}/qt.conf" "${dir}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}/plugins/platforms" "${dir}/plugins/styles" "${dir}/translations"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${platform_plugin}" "${dir}/plugins/platforms")
  if(style_plugin)
    list(APPEND commands COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${style_plugin}" "${dir}/plugins/styles")
  endif()
  if(RAMULET_QTBASE_JA)
    list(APPEND commands COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${RAMULET_QTBASE_JA}" "${dir}/translations")
  endif()
  if(monospace_font)
    list(APPEND commands COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}/fonts"
                         COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${monospace_font} "${dir}/fonts")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)

  # cmake --install gives the same folder: bin/ with the programs and all of
  # the above, ready to copy to a Windows machine.
  install(FILES ${dlls} "${CMAKE_CURRENT_BINARY_DIR}/qt.conf" DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${platform_plugin}" DESTINATION ${CMAKE_INSTALL_BINDIR}/plugins/platforms)
  if(style_plugin)
    install(FILES "${style_plugin}" DESTINATION ${CMAKE_INSTALL_BINDIR}/plugins/styles)
  endif()
  if(RAMULET_QTBASE_JA)
    install(FILES "${RAMULET_QTBASE_JA}" DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
  endif()
  if(monospace_font)
    install(FILES ${monospace_font} DESTINATION ${CMAKE_INSTALL_BINDIR}/fonts)
  endif()
endfunction()
