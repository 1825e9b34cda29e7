# Settings shared by every JUCE target of the project. Debian's JUCE carries no bundled
# codec or image libraries, so the system ones are linked and JUCE told to use them.
set(SOMBREL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

function(sombrel_use_system_codecs target)
    target_link_libraries(${target} PRIVATE PkgConfig::SYSTEM_CODECS)
endfunction()

# Programs that link the plug-in's shared code (tests, benchmarks) compile against the same
# JUCE configuration and headers as the plug-in itself.
function(sombrel_link_shared_code target)
    target_link_libraries(${target} PRIVATE Sombrel)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Sombrel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Sombrel,COMPILE_DEFINITIONS>)
endfunction()
