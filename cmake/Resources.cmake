# Embedded content. tools/contentgen draws the images, writes the layout and the
# presets, synthesises the samples, copies the browser font, and emits the
# AssetData and FontData sources that embed all of it. Changing the generator
# rebuilds it and reruns it; sources whose bytes did not change are not rebuilt.

set(SOMBREL_FONT_PACKAGE fonts-dejavu-core)
find_file(SOMBREL_FONT_FILE DejaVuSans-Bold.ttf
    PATHS /usr/share/fonts/truetype/dejavu
    NO_DEFAULT_PATH)
if(NOT SOMBREL_FONT_FILE)
    message(FATAL_ERROR "DejaVuSans-Bold.ttf not found: install the Debian package ${SOMBREL_FONT_PACKAGE}")
endif()

file(GLOB SOMBREL_CONTENTGEN_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tools/contentgen/*.cpp"
    "${PROJECT_SOURCE_DIR}/tools/contentgen/*.h")

juce_add_console_app(sombrel_contentgen PRODUCT_NAME "sombrel_contentgen")
# The layout is written as the layout store writes it.
target_sources(sombrel_contentgen PRIVATE ${SOMBREL_CONTENTGEN_SOURCES}
    "${PROJECT_SOURCE_DIR}/framework/VoskJsonText.cpp")
target_include_directories(sombrel_contentgen PRIVATE "${PROJECT_SOURCE_DIR}")
target_compile_definitions(sombrel_contentgen PRIVATE ${SOMBREL_JUCE_DEFINITIONS})
target_link_libraries(sombrel_contentgen
    PRIVATE
        juce::juce_core
        juce::juce_graphics
        juce::juce_audio_formats
        juce::juce_recommended_config_flags
        PkgConfig::SYSTEM_CODECS)

set(SOMBREL_CONTENT_DIR "${CMAKE_BINARY_DIR}/content")
set(SOMBREL_ASSET_COUNT 59)

set(SOMBREL_CONTENT_SOURCES
    "${SOMBREL_CONTENT_DIR}/include/AssetData.h"
    "${SOMBREL_CONTENT_DIR}/include/FontData.h"
    "${SOMBREL_CONTENT_DIR}/src/AssetData.cpp"
    "${SOMBREL_CONTENT_DIR}/src/FontData.cpp"
    "${SOMBREL_CONTENT_DIR}/src/FontData_00.cpp")
math(EXPR last_asset "${SOMBREL_ASSET_COUNT} - 1")
foreach(index RANGE 0 ${last_asset})
    if(index LESS 10)
        set(index "0${index}")
    endif()
    list(APPEND SOMBREL_CONTENT_SOURCES "${SOMBREL_CONTENT_DIR}/src/AssetData_${index}.cpp")
endforeach()

add_custom_command(
    OUTPUT "${SOMBREL_CONTENT_DIR}/contentgen.stamp"
    BYPRODUCTS ${SOMBREL_CONTENT_SOURCES}
    COMMAND sombrel_contentgen "${SOMBREL_CONTENT_DIR}" "${SOMBREL_FONT_FILE}"
    DEPENDS sombrel_contentgen "${SOMBREL_FONT_FILE}"
    COMMENT "Generating Sombrel's embedded content"
    VERBATIM)

add_library(SombrelResources STATIC ${SOMBREL_CONTENT_SOURCES} "${SOMBREL_CONTENT_DIR}/contentgen.stamp")
target_include_directories(SombrelResources PUBLIC "${SOMBREL_CONTENT_DIR}/include")
# Megabytes of literal data: optimising it gains nothing and costs build time.
target_compile_options(SombrelResources PRIVATE -O0)
