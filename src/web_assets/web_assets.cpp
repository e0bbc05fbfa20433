/*
 * Looks up embedded files and bridge scripts by exact name and expands a file's Brotli bytes on
 * request.
 */
#include "web_assets/web_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace wenlo::web {

const Asset* find_asset(std::string_view key) {
  auto table = asset_table();
  auto found = std::ranges::find(table, key, &Asset::key);
  // The pointer leads into the table behind the span, not into the local span, so it may be
  // returned.
  return found == table.end() ? nullptr : &*found;
}

std::string_view bridge_script(std::string_view name) {
  auto table = bridge_table();
  auto found = std::ranges::find(table, name, &Bridge::name);
  return found == table.end() ? std::string_view{} : found->script;
}

std::optional<std::string> expand(const Asset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the buffer's capacity and comes out as the bytes produced: a size of 100 that
  // yields 90 decodes successfully, yet is refused below.
  std::size_t written = out.size();
  auto result = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &written,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size) return std::nullopt;
  return out;
}

}  // namespace wenlo::web
