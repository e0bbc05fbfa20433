#include "ops/search_ops.hpp"

#include "core/base/try.hpp"
#include "core/search/search_query.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// Scored as the rows are read: only the documents that rank are copied.
Result<std::vector<SearchHit>> search_workspace(const OpsContext& ctx, std::string_view workspace_id,
                                                std::string_view query, std::optional<std::size_t> limit) {
  SearchRun run(query, limit);
  if (!run.wants_documents()) return std::vector<SearchHit>{};
  TRY(ctx.store.scan_search_corpus(workspace_id, [&run](const SearchDocumentView& doc) { run.offer(doc); }));
  return std::move(run).hits();
}

}  // namespace wenlo
