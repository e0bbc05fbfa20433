#include "ops/search_ops.hpp"

#include "core/base/try.hpp"
#include "core/search/search_query.hpp"
#include "core/store/store.hpp"

namespace wenlo {

Result<std::vector<SearchHit>> search_workspace(const OpsContext& ctx, std::string_view workspace_id,
                                                std::string_view query, std::optional<std::size_t> limit) {
  auto corpus = TRY(ctx.store.load_search_corpus(workspace_id));
  return run_search_query(build_search_index(std::move(corpus)), query, limit);
}

}  // namespace wenlo
