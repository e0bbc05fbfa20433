/*
 * Runs one sync pass over a workspace: it reads the session, workspace, key and device once,
 * pushes pending local changes in batches, then pulls remote ones page by page from a stored
 * cursor. Requests run as coroutines, while database and keyring work goes to the blocking pool.
 * Marking changes as pushed and landing a page happen under the session lock after a fresh look at
 * the sign-in, so a sign-out stops them. The helpers before the pass keep its per-workspace
 * markers: the cursor, the first snapshot and the snapshot rules version.
 */
#include "core/records/teams.hpp"
#include "online/client/sync_pass.hpp"

#include <charconv>
#include <set>
#include <type_traits>

#include "core/crypto/sealed_ops.hpp"
#include "core/encryption/workspace_key.hpp"
#include "core/json/text.hpp"
#include "core/log/log.hpp"
#include "core/model/workspace.hpp"
#include "core/replica/pull.hpp"
#include "core/replica/queue.hpp"
#include "core/replica/sealed_kept.hpp"
#include "core/replica/snapshot.hpp"
#include "core/store/query.hpp"
#include "core/store/settings.hpp"
#include "online/client/addresses.hpp"
#include "online/client/device_key.hpp"
#include "online/client/service_api.hpp"
#include "online/client/session_store.hpp"

namespace wenlo::online {

namespace asio = boost::asio;

// The whole text must be one number that fits 64 bits: "+7" gives 7 and "-7" gives -7, while "",
// "12x" and an overflowing number give none.
std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // std::from_chars takes a minus but no plus, so the plus is stripped first; without this check
    // "+-5" would then read as -5.
    if (text.starts_with('-')) return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Queues a new full snapshot when the version recorded for this workspace is missing, unreadable
// or lower than kSnapshotRules.
Status ensure_snapshot_rules(const Store& store, std::string_view workspace_id) {
  const std::string key = setting::per_workspace(setting::kSyncSnapshotRules, workspace_id);
  auto stored = TRY(read_setting(store, key));
  if (stored) {
    auto version = parse_whole_number(*stored);
    if (version && *version >= kSnapshotRules) return {};
  }
  auto queued = TRY(export_workspace_snapshot(store, workspace_id));
  // Recorded after the export, so a failed export is tried again by the next pass.
  TRY(write_setting(store, key, std::to_string(kSnapshotRules)));
  log::info(log::target::kSync, "sent a fuller snapshot than last time",
            {{"queued", queued}, {"workspace", workspace_id}});
  return {};
}

// Gives the seq after which the next pull begins; 0 means from the start, which is also the answer
// for an unreadable number.
Result<std::int64_t> load_sync_cursor(const Store& store, std::string_view workspace_id) {
  const std::string key = setting::per_workspace(setting::kSyncCursorSeq, workspace_id);
  if (auto stored = TRY(read_setting(store, key))) return parse_whole_number(*stored).value_or(0);
  auto linked = TRY(read_setting(store, setting::kSyncRemoteWorkspace));
  // The older cursor had one key for the whole store, so it is believed for the linked workspace
  // alone; another workspace starts at 0.
  if (!linked || *linked != workspace_id) return 0;
  auto older = TRY(read_setting(store, setting::kSyncCursorSeq));
  if (!older) return 0;
  std::int64_t seq = parse_whole_number(*older).value_or(0);
  // From now on the first lookup finds the value. An older cursor of "41" is stored under the
  // workspace's own key and returned as 41.
  TRY(write_setting(store, key, std::to_string(seq)));
  log::info(log::target::kSync, "carried the sync cursor over", {{"seq", seq}, {"workspace", workspace_id}});
  return seq;
}

Status forget_sync_markers(const Store& store) {
  return with_connection(store, [](sqlite::Connection& conn) -> Status {
    // Each marker is deleted under its plain name and under that name followed by a colon and
    // anything else: for "x" that covers "x" and "x:w1" but not "xy".
    for (std::string_view name : {setting::kSyncCursorSeq, setting::kSyncSnapshotSent, setting::kSyncSnapshotRules}) {
      std::string prefix = std::string(name) + ":%";
      TRY(run_sql(conn, "DELETE FROM settings WHERE key = ?1 OR key LIKE ?2 ESCAPE '\\'", name, prefix));
    }
    return {};
  });
}

// Makes the workspace exist locally, records it as the linked one and queues its content for the
// first push, then wakes whoever waits for a session change, even when nothing was queued.
AppResult<std::string> link_local_workspace(SyncEngine& engine, const Store& store, std::string_view workspace_id,
                                            std::string_view name) {
  APP_TRY(ensure_workspace(store, workspace_id, name));
  APP_TRY(write_setting(store, setting::kSyncRemoteWorkspace, workspace_id));
  const std::string sent_key = setting::per_workspace(setting::kSyncSnapshotSent, workspace_id);
  auto sent = APP_TRY(read_setting(store, sent_key));
  auto older = APP_TRY(read_setting(store, setting::kSyncSnapshotSent));
  // A snapshot counts as sent by the workspace's own marker, whatever it holds, or by the older
  // shared one when that names this workspace. Linking again therefore does not queue everything
  // twice.
  if (!sent && !(older && *older == workspace_id)) {
    auto queued = APP_TRY(export_workspace_snapshot(store, workspace_id));
    APP_TRY(write_setting(store, sent_key, "yes"));
    log::info(log::target::kSync, "queued the workspace for its first sync", {{"queued", queued}});
  }
  engine.session_signal().raise();
  return std::string(workspace_id);
}

namespace {

// What the pass works with from start to end. It is read once, so a setting changed midway does
// not mix two workspaces or devices in one pass. Without a key, changes go out unsealed and sealed
// ones that arrive are put aside.
struct PassStart {
  ServiceSession session;
  std::string workspace;
  std::optional<SecretKey> key;
  std::string device;
};

AppResult<PassStart> start_pass(SyncEngine& engine, const Store& store) {
  auto session = APP_TRY(load_session(engine, store));
  auto workspace = APP_TRY(read_nonempty_setting(store, setting::kSyncRemoteWorkspace));
  if (!workspace) return app_fail(AppError::invalid(std::string(kNotLinked)));
  // Comes before the push, so that a snapshot queued here can start going out in this same pass.
  APP_TRY(ensure_snapshot_rules(store, *workspace));
  auto key = APP_TRY(load_workspace_key(store, *workspace, device_key_source(engine)));
  auto device = APP_TRY(read_setting(store, setting::kDeviceId));
  return PassStart{std::move(session), std::move(*workspace), std::move(key), device.value_or("")};
}

// A sign-out during the pass ends it: the pass writes nothing once the
// session is gone, even where the service still accepts the token it holds.
// The look and the write that follows it share the session lock, which a
// sign-out takes to forget the session.
AppResult<void> still_signed_in(SyncEngine& engine, const Store& store) {
  // A sign-out forgets the session in memory under the same lock.
  if (engine.session_memory().holds()) return {};
  // Empty memory does not yet mean signed out: any change of the stored session empties it, a new
  // sign-in included. The token entry decides.
  auto access = APP_TRY(read_session_token(engine, store, TokenKind::Access));
  if (!access) return app_fail(AppError::signed_out());
  return {};
}

// The same look before a request: on the pool only when the session is
// not in memory.
asio::awaitable<AppResult<void>> check_signed_in(SyncEngine& engine, const Store& store) {
  // No lock is held here, so the answer may be outdated once the request leaves. It spares a
  // pointless request; the locked look in write_while_signed_in is what guards the stores.
  if (engine.session_memory().holds()) co_return AppResult<void>{};
  auto look = [&] { return still_signed_in(engine, store); };
  co_return co_await on_pool(engine, look);
}

// Runs on the pool, since it may block on the lock and the database. The caller must not already
// hold the session lock, and the write must not take it.
template <class Write, class T = typename std::invoke_result_t<Write>::value_type>
AppResult<T> write_while_signed_in(SyncEngine& engine, const Store& store, Write write) {
  std::lock_guard lock(engine.session_mutex());
  APP_TRY(still_signed_in(engine, store));
  auto written = write();
  if (!written) return app_fail(AppError(std::move(written.error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*written);
  }
}

// Ends the pass partway when the session ended; false for other failures.
bool stopped_by_sign_out(const AppError& failure, const PassOutcome& out) {
  // A true answer tells push and pull to return the failure, where other failures partway merely
  // end their loop.
  if (failure.kind() != AppError::Kind::SignedOut) return false;
  log::info(log::target::kSync, "sync pass stopped: the session ended",
            {{"pushed", out.result.pushed}, {"pulled", out.result.pulled}});
  return true;
}

// One push request's worth of the journal.
struct Batch {
  // The changes contained in the body, in the same order; they are what gets marked once the
  // service accepts it. Empty when nothing could be sent.
  std::vector<std::string> ids;
  std::string body;
  bool last = false;  // fewer than a full batch was there, or the byte limit cut it
};

constexpr std::string_view kBodyHead = "{\"ops\":[";
constexpr std::string_view kBodyTail = "]}";

// Builds a request body from the oldest answer of the journal that fits both limits, a count and a
// size. It marks nothing as pushed, so a batch that is never sent stays pending.
AppResult<Batch> prepare_batch(SyncEngine& engine, const Store& store, const PassStart& start,
                               std::set<std::string>& aside) {
  APP_TRY(still_signed_in(engine, store));
  // Set-aside changes are still pending and come back with each query, so that many more are asked
  // for. If kBatchSize were 100 with 2 set aside, 102 would be requested, leaving 100 after the
  // filter.
  auto ops = APP_TRY(pending_sync_ops(store, start.workspace, kBatchSize + static_cast<std::int64_t>(aside.size())));
  Batch batch;
  // Judged before the filter shrinks the list: in that example 102 rows mean more may follow, 101
  // mean the journal is exhausted.
  batch.last = ops.size() < kBatchSize + aside.size();
  std::erase_if(ops, [&](const SyncOp& op) { return aside.contains(op.id); });
  if (ops.size() > static_cast<std::size_t>(kBatchSize)) ops.resize(kBatchSize);
  // Copied before seal_ops replaces the changes, for the warning further down. Using one index for
  // both lists relies on seal_ops keeping their number and order.
  std::vector<std::string> entities;
  for (const SyncOp& op : ops) entities.push_back(op.entity);
  if (start.key && !ops.empty()) ops = APP_TRY(seal_ops(*start.key, std::move(ops)));
  batch.body = kBodyHead;
  std::string text;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    text.clear();
    json::append_text(text, ops[i]);
    // Tests the change on its own. The head takes 8 bytes and the tail 2, so one longer than
    // kBatchBytes minus 10 cannot fit even in an empty batch.
    if (kBodyHead.size() + text.size() + kBodyTail.size() > kBatchBytes) {
      // Never sendable: set aside, so the changes behind it still go.
      aside.insert(ops[i].id);
      if (engine.first_set_aside(ops[i].id))
        log::warn(log::target::kSync, "a change is too large to send",
                  {{"entity", entities[i]}, {"id", ops[i].id}, {"bytes", text.size()}});
      continue;
    }
    std::size_t comma = batch.ids.empty() ? 0 : 1;
    // Counts the comma and the closing tail too. With a limit of 100, a first change of 50 bytes
    // makes the body 58; a second of 39 fits exactly (58+1+39+2), one of 40 is left for a later
    // pass.
    if (batch.body.size() + comma + text.size() + kBodyTail.size() > kBatchBytes) {
      batch.last = true;
      break;
    }
    if (comma) batch.body += ',';
    batch.body += text;
    batch.ids.push_back(ops[i].id);
  }
  batch.body += kBodyTail;
  return batch;
}

// Fails, as offline, when no response came at all. A response with an error status is a success
// here, and the caller judges it.
asio::awaitable<AppResult<HttpResponse>> exchange(SyncEngine& engine, const HttpRequest& request) {
  auto answer = co_await engine.client().send(request);
  if (!answer) co_return app_fail(AppError::offline(std::move(answer.error())));
  co_return std::move(*answer);
}

AppResult<std::vector<SyncOp>> read_ops_answer(const HttpResponse& response) {
  if (!answered_ok(response.status)) {
    // Its error is taken without a check, so read_answer has to fail for every status that
    // answered_ok turns down.
    auto refused = read_answer(response);
    return app_fail(std::move(refused.error()));
  }
  auto ops = json::from_text<std::vector<SyncOp>>(response.body);
  if (!ops) return app_fail(AppError::internal(redact_string_contents(ops.error().text())));
  return std::move(*ops);
}

// What one pulled page leaves for the store, and what is kept or counted.
struct Page {
  std::vector<SyncOp> apply;
  std::vector<SyncOp> keep;  // sealed, no key opens them here
  std::uint64_t foreign = 0;
  std::optional<std::int64_t> top;  // the greatest seq of the page as received
};

// Splits a page without changing the order of its changes. Seqs 5 (our own), 6 (another workspace)
// and 7 (sealed, no key) leave nothing to apply, one to keep, one foreign and a top of 7.
Page sort_page(std::vector<SyncOp> received, const PassStart& start) {
  Page page;
  std::uint64_t unopened = 0;
  for (SyncOp& op : received) {
    // Taken before anything is skipped, so the cursor also moves past changes that are left out;
    // otherwise they would be fetched again.
    if (op.seq) page.top = std::max(page.top.value_or(*op.seq), *op.seq);
    if (op.workspace_id != start.workspace) {
      ++page.foreign;
      continue;
    }
    // Our own change, back from the service: the clock stays readable on a
    // sealed one, so it is never opened only to be left out.
    if (op.at.device == start.device) continue;
    if (op.sealed) {
      // Having no key and having one that does not open the change end the same way: it is kept
      // for a later pass.
      auto opened = start.key ? open_op(*start.key, op) : Result<SyncOp>(std::unexpected(invalid_error("no key")));
      if (!opened) {
        ++unopened;
        page.keep.push_back(std::move(op));
        continue;
      }
      op = std::move(*opened);
    }
    page.apply.push_back(std::move(op));
  }
  if (unopened)
    log::warn(log::target::kSync, "some changes are encrypted and this device has no key for them",
              {{"unopened", unopened}});
  if (page.foreign)
    log::warn(log::target::kSync, "left out changes of another workspace",
              {{"foreign", page.foreign}, {"workspace", start.workspace}});
  return page;
}

Status store_cursor(const Store& store, const PassStart& start, std::int64_t seq) {
  return write_setting(store, setting::per_workspace(setting::kSyncCursorSeq, start.workspace), std::to_string(seq));
}

// Applies a page, keeps what cannot be opened, then moves the cursor.
Result<std::vector<RowKey>> land_page(const Store& store, const PassStart& start, const Page& page) {
  // The cursor goes last. If a step before it fails, the next pull asks for this page again
  // instead of skipping it.
  auto applied = TRY(apply_pulled_ops(store, page.apply));
  if (!page.keep.empty()) TRY(keep_sealed_ops(store, page.keep));
  if (page.top) TRY(store_cursor(store, start, *page.top));
  return std::move(applied.changed);
}

// Sealed changes kept by earlier passes that this key opens now.
Result<std::vector<RowKey>> open_kept(const Store& store, const PassStart& start) {
  if (!start.key) return std::vector<RowKey>();
  auto kept = TRY(kept_sealed_ops(store, start.workspace));
  std::vector<SyncOp> opened;
  std::vector<std::string> ids;
  for (const SyncOp& op : kept) {
    auto o = open_op(*start.key, op);
    if (!o) continue;
    // Listed even when the change turns out to be this device's own: it is then dropped from the
    // kept ones without being applied. Those that still do not open are not listed and stay.
    ids.push_back(op.id);
    if (o->at.device != start.device) opened.push_back(std::move(*o));
  }
  if (ids.empty()) return std::vector<RowKey>();
  auto applied = TRY(apply_pulled_ops(store, opened));
  // Dropped after they were applied, so a failure in between leaves them to be opened again.
  TRY(drop_kept_sealed_ops(store, start.workspace, ids));
  return std::move(applied.changed);
}

using Changed = std::set<RowKey>;

asio::awaitable<AppResult<void>> push(SyncEngine& engine, const Store& store, const PassStart& start,
                                      const std::string& url, PassOutcome& out) {
  // Shared with the closures that run on the pool. The coroutine is suspended while they run, so
  // the two do not touch it at once.
  std::set<std::string> aside;
  // The next batch, made on the pool right after the last one was marked.
  std::optional<AppResult<Batch>> prepared;
  for (int batch_no = 0; batch_no < kPushBatches; ++batch_no) {
    auto prepare = [&] { return prepare_batch(engine, store, start, aside); };
    // Two statements: g++ 12 mishandles co_await inside a conditional expression.
    AppResult<Batch> batch;
    if (prepared) {
      batch = std::move(*prepared);
      prepared.reset();
    } else {
      batch = co_await on_pool(engine, prepare);
    }
    AppResult<void> sent;
    // A batch may be empty yet not the last, when all its changes were set aside. No request is
    // made then, and the next round queries past them.
    if (batch && !batch->ids.empty()) {
      const HttpRequest request{Method::Post, url, start.session.access_token.reveal(), std::move(batch->body)};
      auto answer = co_await exchange(engine, request);
      if (!answer) {
        sent = app_fail(std::move(answer.error()));
      } else if (auto mapped = read_answer(*answer); !mapped) {
        sent = app_fail(std::move(mapped.error()));
      } else {
        // Another batch is prepared ahead only when a further round will use it.
        const bool more = !batch->last && batch_no + 1 < kPushBatches;
        auto mark = [&]() -> AppResult<void> {
          // Marked after the service accepted them; if this fails they stay pending and are sent
          // again.
          auto marked = write_while_signed_in(engine, store, [&] { return mark_sync_ops_pushed(store, batch->ids); });
          // Shares the pool trip with the marking and has to follow it, or the query would return
          // the changes just sent. A failure is held in the prepared result and dealt with in the
          // next round.
          if (marked && more) prepared = prepare_batch(engine, store, start, aside);
          return marked;
        };
        auto marked = co_await on_pool(engine, mark);
        if (!marked) sent = app_fail(std::move(marked.error()));
      }
    }
    out.set_aside = aside.size();
    AppError failure = AppError::internal("");
    bool failed = !batch || !sent;
    if (failed) failure = !batch ? std::move(batch.error()) : std::move(sent.error());
    // Nothing went out yet. Being offline or signed out would stop the pull as well, so it ends
    // the pass; another refusal is recorded for the caller and the pull still runs.
    if (failed && out.result.pushed == 0) {
      if (failure.kind() == AppError::Kind::Offline || failure.kind() == AppError::Kind::SignedOut)
        co_return app_fail(std::move(failure));
      log::debug(log::target::kSync, "local changes were refused; pulling anyway", {{"error", failure.display()}});
      out.result.push_error = failure.display();
      co_return AppResult<void>{};
    }
    if (failed && stopped_by_sign_out(failure, out)) co_return app_fail(std::move(failure));
    // Some batches did go out. Even being offline just ends the push here, and the pull then finds
    // out for itself.
    if (failed) {
      log::debug(log::target::kSync, "stopped pushing partway",
                 {{"error", failure.display()}, {"pushed", out.result.pushed}});
      co_return AppResult<void>{};
    }
    out.result.pushed += batch->ids.size();
    if (batch->last) break;
  }
  co_return AppResult<void>{};
}

// Where the pull stands: the seq the next page follows, and whether it is
// ahead of the stored cursor. A page with nothing to land (this device's
// own changes coming back) moves it in memory only; the next landing or the
// end of the pull stores it, one write instead of one per page.
struct PullCursor {
  std::int64_t seq = 0;
  bool unstored = false;
};

// One page: its size as received, after it landed.
asio::awaitable<AppResult<std::size_t>> pull_page(SyncEngine& engine, const Store& store, const PassStart& start,
                                                  const std::string& url, PullCursor& cursor, Changed& changed,
                                                  PassOutcome& out) {
  auto signed_in = co_await check_signed_in(engine, store);
  if (!signed_in) co_return app_fail(std::move(signed_in.error()));
  const HttpRequest request{Method::Get,
                            url + "?afterSeq=" + std::to_string(cursor.seq) + "&limit=" + std::to_string(kPageSize),
                            start.session.access_token.reveal(), std::nullopt};
  auto answer = co_await exchange(engine, request);
  if (!answer) co_return app_fail(std::move(answer.error()));
  auto received = read_ops_answer(*answer);
  if (!received) co_return app_fail(std::move(received.error()));
  std::size_t count = received->size();
  // Nothing follows the cursor. The caller sees a size below a full page and stops.
  if (count == 0) co_return std::size_t{0};
  Page page = sort_page(std::move(*received), start);
  // Say the stored cursor is 40 and the page holds our own 41 to 43: the cursor becomes 43,
  // unstored. If the next page lands with top 44, then 44 is stored and 43 never needs a write.
  if (page.apply.empty() && page.keep.empty()) {
    if (page.top) cursor = PullCursor{*page.top, true};
    out.foreign += page.foreign;
    co_return count;
  }
  auto land = [&] { return write_while_signed_in(engine, store, [&] { return land_page(store, start, page); }); };
  auto landed = co_await on_pool(engine, land);
  if (!landed) co_return app_fail(std::move(landed.error()));
  // Counted only once the cursor is stored.
  changed.insert(landed->begin(), landed->end());
  if (page.top) cursor = PullCursor{*page.top, false};
  out.foreign += page.foreign;
  co_return count;
}

asio::awaitable<AppResult<void>> pull(SyncEngine& engine, const Store& store, const PassStart& start,
                                      const std::string& url, PassOutcome& out) {
  struct Opening {
    std::vector<RowKey> reopened;
    std::int64_t cursor = 0;
  };
  // Changes kept from earlier passes are opened before new pages are fetched, in one pool trip
  // with reading the cursor.
  auto open = [&]() -> AppResult<Opening> {
    auto reopened = APP_TRY(open_kept(store, start));
    APP_TRY(still_signed_in(engine, store));
    auto stored = APP_TRY(load_sync_cursor(store, start.workspace));
    return Opening{std::move(reopened), stored};
  };
  auto opening = co_await on_pool(engine, open);
  if (!opening) co_return app_fail(std::move(opening.error()));
  // A set, so a row touched by a reopened change and again by several pages counts once.
  Changed changed(opening->reopened.begin(), opening->reopened.end());
  PullCursor cursor{opening->cursor, false};
  for (int page_no = 0; page_no < kPullPages; ++page_no) {
    AppResult<std::size_t> step = co_await pull_page(engine, store, start, url, cursor, changed, out);
    if (!step) {
      // A failure on the first page is the pull's own failure. On a later page the landed ones
      // stand and the pull ends normally, unless the session ended.
      if (page_no == 0 || stopped_by_sign_out(step.error(), out)) co_return app_fail(std::move(step.error()));
      log::debug(log::target::kSync, "stopped pulling partway",
                 {{"error", step.error().display()}, {"pulled", out.result.pulled}});
      break;
    }
    out.result.pulled += *step;
    // A page that is not full means the service had no more to give.
    if (*step < static_cast<std::size_t>(kPageSize)) break;
    // Reached when the last allowed page was full as well, so more may be waiting; sync_pass then
    // asks for another run.
    if (page_no + 1 == kPullPages) out.more = true;
  }
  out.result.changed = changed.size();
  auto finish = [&]() -> AppResult<std::int64_t> {
    // Reached after a pull that stopped partway too, so progress over this device's own changes is
    // not lost.
    if (cursor.unstored)
      APP_TRY(write_while_signed_in(engine, store, [&] { return store_cursor(store, start, cursor.seq); }));
    return APP_TRY(count_kept_sealed_ops(store, start.workspace));
  };
  auto kept = co_await on_pool(engine, finish);
  if (!kept) co_return app_fail(std::move(kept.error()));
  out.kept_sealed = *kept;
  co_return AppResult<void>{};
}

}  // namespace

asio::awaitable<AppResult<PassOutcome>> sync_pass(SyncEngine& engine, Store store, std::string* used_token) {
  // Held by the coroutine frame until the pass returns, on the failing paths as well, so a second
  // pass waits here.
  auto held = co_await engine.pass_lock().acquire();
  auto begin = [&] { return start_pass(engine, store); };
  AppResult<PassStart> start = co_await on_pool(engine, begin);
  if (!start) co_return app_fail(std::move(start.error()));
  // Filled before the first request, so the caller learns which token was used even when the pass
  // then fails. The pointer may be null; otherwise its target has to outlive the pass.
  if (used_token) *used_token = start->session.access_token.reveal();
  const std::string url = start->session.server_url + "/api/workspaces/" + escape_path_segment(start->workspace) + "/ops";
  PassOutcome out;
  // Push comes first. A refusal recorded in the outcome does not return as a failure here, so the
  // pull still follows.
  auto pushed = co_await push(engine, store, *start, url, out);
  if (!pushed) co_return app_fail(std::move(pushed.error()));
  auto pulled = co_await pull(engine, store, *start, url, out);
  if (!pulled) co_return app_fail(std::move(pulled.error()));
  if (out.more) engine.request_sync();
  co_return out;
}

}  // namespace wenlo::online
