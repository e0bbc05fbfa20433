// Writes the server checks' database and prints, as one JSON object, what the
// checks compare against: the pictures' bytes in Base64 and a few ids.
#include <iostream>

#include "core/util/base64.hpp"
#include "mcp/mcp_world.hpp"

int main(int argc, char** argv) {
  using namespace wenlo;
  if (argc != 2) {
    std::cerr << "usage: mcp_interop_fixture <database file>\n";
    return 2;
  }
  auto store = open_store_file(argv[1]);
  if (!store) {
    std::cerr << store.error().display() << "\n";
    return 1;
  }
  test::McpWorld w = test::build_mcp_world(*store);
  std::cout << "{\"noteId\":\"" << w.groceries.id << "\",\"pictures\":[\""
            << base64_encode(std::span<const std::uint8_t>(w.picture_a)) << "\",\""
            << base64_encode(std::span<const std::uint8_t>(w.picture_b)) << "\"],\"taskId\":\"" << w.fix_login.id
            << "\"}\n";
  return 0;
}
