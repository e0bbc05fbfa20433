#include "ops/search_ops.hpp"

#include "core/base/try.hpp"
#include "core/records/search_corpus.hpp"
#include "core/search/search_index.hpp"
#include "core/search/search_query.hpp"
#include "core/store/store.hpp"

namespace wenlo {
namespace {

// The index of the workspace searched last, kept beside the connection and
// brought up to date before each query.
struct KeptWorkspaceSearch {
  std::optional<std::string> workspace_id;  // none while there is no index
  std::int64_t data_version = 0;            // the file's version the index was read at
  std::optional<std::int64_t> seen_version;  // the file's version at the last search
  SearchIndex index;
};

Status rebuild_search(const Store& store, KeptWorkspaceSearch& kept, std::string_view workspace_id,
                      std::int64_t version) {
  kept.workspace_id.reset();
  kept.index = SearchIndex{};
  TRY(watch_search_changes(store));
  // Read before the rows: a write by another program after this is seen next time.
  kept.data_version = version;
  TRY(scan_search_corpus(store, workspace_id, [&kept](const SearchDocumentView& doc) { kept.index.put(doc); }));
  kept.workspace_id = std::string(workspace_id);
  return {};
}

// This connection's own writes were noted item by item.
Status bring_up_to_date(const Store& store, KeptWorkspaceSearch& kept, std::string_view workspace_id) {
  auto changed = TRY(take_search_changes(store));
  if (!changed) return rebuild_search(store, kept, workspace_id, kept.data_version);
  if (changed->empty()) return {};
  for (const auto& item : *changed) kept.index.remove(item.kind, item.id);
  return scan_search_items(store, workspace_id, *changed, [&kept](const SearchDocumentView& doc) { kept.index.put(doc); });
}

// Every row scored as it is read.
Result<std::vector<SearchHit>> scan_workspace(const Store& store, std::string_view workspace_id, std::string_view query,
                                              std::optional<std::size_t> limit) {
  SearchRun run(query, limit);
  TRY(scan_search_corpus(store, workspace_id, [&run](const SearchDocumentView& doc) { run.offer(doc); }));
  return std::move(run).hits();
}

// Another program's write cannot be told apart from the rest, so the index
// goes. While that program keeps writing, each search scans the rows (a
// fifth of a build's cost); the index is built again at the first search
// after a quiet spell.
Result<std::vector<SearchHit>> search_kept(const Store& store, KeptWorkspaceSearch& kept, std::string_view workspace_id,
                                           std::string_view query, std::optional<std::size_t> limit) {
  const auto version = TRY(data_version(store));
  const bool written_elsewhere = kept.seen_version && *kept.seen_version != version;
  kept.seen_version = version;
  if (kept.workspace_id == workspace_id && kept.data_version == version) {
    TRY(bring_up_to_date(store, kept, workspace_id));
  } else if (written_elsewhere) {
    kept.workspace_id.reset();
    kept.index = SearchIndex{};
    return scan_workspace(store, workspace_id, query, limit);
  } else {
    TRY(rebuild_search(store, kept, workspace_id, version));
  }
  return kept.index.query(query, limit);
}

}  // namespace

Result<std::vector<SearchHit>> search_workspace(const OpsContext& ctx, std::string_view workspace_id,
                                                std::string_view query, std::optional<std::size_t> limit) {
  if (search_words(query).empty() || limit == std::size_t{0}) return std::vector<SearchHit>{};
  auto lock = TRY(ctx.store.lock());
  // Inside another operation's transaction, whose rows may yet be rolled
  // back, nothing is kept.
  if (lock.conn().in_transaction()) return scan_workspace(ctx.store, workspace_id, query, limit);
  auto& kept = ctx.store.kept<KeptWorkspaceSearch>();
  auto hits = search_kept(ctx.store, kept, workspace_id, query, limit);
  if (!hits) kept.workspace_id.reset();  // half brought up to date: read again next time
  return hits;
}

}  // namespace wenlo
