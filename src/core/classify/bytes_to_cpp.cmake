# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P bytes_to_cpp.cmake
# Writes the bytes of INPUT as the array behind builtin_classifier_bytes().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT} "// Generated from ${input_name} at build time; do not edit.
#include \"core/classify/classifier_model.hpp\"

namespace wenlo {
namespace {
constexpr std::uint8_t kBuiltinModel[] = {
    ${bytes}
};
}  // namespace

std::span<const std::uint8_t> builtin_classifier_bytes() { return kBuiltinModel; }

}  // namespace wenlo
")
