# The built-in classifier model is a data file of the core. Its bytes are
# compiled in from a source generated at build time, so a build never retrains
# it; tools/classifier_model makes the file anew when the corpus changes.
set(classifier_model_file ${CMAKE_CURRENT_SOURCE_DIR}/classify/data/builtin_model.wmc)
set(classifier_model_source ${CMAKE_CURRENT_BINARY_DIR}/classify/builtin_model_data.cpp)
add_custom_command(
  OUTPUT ${classifier_model_source}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${classifier_model_file} -DOUTPUT=${classifier_model_source}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/classify/bytes_to_cpp.cmake
  DEPENDS ${classifier_model_file} ${CMAKE_CURRENT_SOURCE_DIR}/classify/bytes_to_cpp.cmake
  COMMENT "Embedding the built-in classifier model"
  VERBATIM)
target_sources(wenlo_core_classify PRIVATE ${classifier_model_source})
