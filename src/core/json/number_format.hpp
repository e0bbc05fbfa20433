// Number text in the forms the JSON writer and the error messages use.
#pragma once

#include <string>

namespace wenlo::json {

// The shortest decimal text that reads back to the same double, always with
// a fraction or an exponent: "1.0", "0.1", "1e21", "1.5e-7".
void append_shortest_double(std::string& out, double value);
std::string shortest_double(double value);

}  // namespace wenlo::json
