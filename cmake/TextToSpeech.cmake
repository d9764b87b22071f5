# Qt's text-to-speech module, as the target lumora_texttospeech.
#
# Debian 12's qt6-speech-dev declares Qt6QmlIntegration as a dependency of its
# CMake package without depending on the package that has it
# (qt6-declarative-dev, a large one); its header includes that module's
# qqmlintegration.h only for the QML_ELEMENT marker, which is read by Qt's
# own code generators and expands to nothing in C++. Where the module's CMake
# package cannot be loaded, the library is linked directly and the marker
# comes from a one-line stand-in header.
find_package(Qt6 QUIET COMPONENTS TextToSpeech)
add_library(lumora_texttospeech INTERFACE)
if(TARGET Qt6::TextToSpeech)
  target_link_libraries(lumora_texttospeech INTERFACE Qt6::TextToSpeech)
  return()
endif()
find_library(LUMORA_QT_TTS_LIBRARY Qt6TextToSpeech HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBS})
get_target_property(qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
find_path(LUMORA_QT_TTS_INCLUDE QtTextToSpeech/qtexttospeech.h HINTS ${qt_core_includes}
  PATH_SUFFIXES qt6)
if(NOT LUMORA_QT_TTS_LIBRARY OR NOT LUMORA_QT_TTS_INCLUDE)
  message(FATAL_ERROR "Qt's text-to-speech module is missing: install qt6-speech-dev "
    "(scripts/install-deps.sh does).")
endif()
set(stand_in ${CMAKE_BINARY_DIR}/qml-integration-stand-in)
file(WRITE ${stand_in}/QtQmlIntegration/qqmlintegration.h
  "// Read by Qt's code generators only; nothing in C++.\n#pragma once\n#ifndef QML_ELEMENT\n#define QML_ELEMENT\n#endif\n")
target_include_directories(lumora_texttospeech SYSTEM INTERFACE ${LUMORA_QT_TTS_INCLUDE}/QtTextToSpeech
  ${LUMORA_QT_TTS_INCLUDE} ${stand_in})
target_link_libraries(lumora_texttospeech INTERFACE ${LUMORA_QT_TTS_LIBRARY} Qt6::Core)
