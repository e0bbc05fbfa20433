/*
 * Makes sticky notes, saves what their windows change, files a note as a task and handles note
 * pictures, all through the context's store. A new note carries no task; filing creates one and
 * writes its id back into the note, and that stored id is what makes a second filing answer the
 * same task. Making a note and filing one both go through ensure_workspace, so either may be the
 * call that creates the workspace. A failing step ends the operation with its error, except the
 * lookup of a linked task for an opening window.
 */
#include "core/records/issue_create.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/teams.hpp"
#include "ops/sticky_ops.hpp"

#include <vector>

#include "core/base/try.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"
#include "core/store/settings.hpp"
#include "core/records/stickies.hpp"
#include "core/util/base64.hpp"
#include "core/util/random.hpp"
#include "core/util/unicode.hpp"
#include "ops/workspace_choice.hpp"

namespace wenlo {

// The size is repeated in the header's extern declaration, so adding a theme means changing both.
// New notes are given the key "dark", which must stay in this table.
const std::array<StickyTheme, 8> STICKY_THEMES = {{
    {"yellow", "Yellow", "#fff3b0", "#fff4b8", "rgba(255,248,196,.72)", "rgba(255,255,255,.62)", "#1f2933", "#6b5d22",
     "#b7791f"},
    {"pink", "Pink", "#ffd1dc", "#ffd7e2", "rgba(255,226,234,.72)", "rgba(255,255,255,.58)", "#2b1f27", "#7d4b5d",
     "#db2777"},
    {"blue", "Blue", "#c7e8ff", "#cceaff", "rgba(221,244,255,.72)", "rgba(255,255,255,.58)", "#172536", "#44657c",
     "#2563eb"},
    {"green", "Green", "#d6f5c5", "#dcf7ca", "rgba(232,251,220,.72)", "rgba(255,255,255,.58)", "#1f2b1d", "#557047",
     "#16a34a"},
    {"orange", "Orange", "#ffd6a5", "#ffd8a8", "rgba(255,227,190,.72)", "rgba(255,255,255,.58)", "#2f2115", "#815c31",
     "#ea580c"},
    {"light", "Light", "#f8fafc", "#f8fafc", "rgba(255,255,255,.58)", "#ffffff", "#111827", "#64748b", "#1f6feb"},
    {"dark", "Dark", "#111827", "#101827", "rgba(255,255,255,.06)", "rgba(255,255,255,.07)", "#f8fafc", "#b6c2d3",
     "#7aa2ff"},
    {"paper", "Paper", "#f7f1df", "#f7f1df", "rgba(255,250,236,.64)", "rgba(255,255,255,.46)", "#241f18", "#776b59",
     "#b36b00"},
}};

namespace {

// Reaches the store only when the active-workspace setting leads to no workspace.
constexpr std::string_view kStickyWorkspaceName = "My workspace";

struct NoteAsTask {
  std::string title;
  std::string description;
};

// The first line is the title, the rest the description; a carriage
// return before a line feed goes with it.
NoteAsTask split_note(std::string_view content) {
  // "Buy milk\r\n2 litres\r\n\r\nsoon" gives the lines "Buy milk", "2 litres", "" and "soon", so
  // the title is "Buy milk" and the description "2 litres\n\nsoon". The views point into the
  // caller's text, which must outlive this call.
  std::vector<std::string_view> lines;
  while (true) {
    auto end = content.find('\n');
    // With no line feed left, `end` is npos and substr takes all that remains, so the last line is
    // kept too.
    std::string_view line = content.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  // The loop pushes a line before it can stop, so front() exists even for empty text.
  NoteAsTask task{std::string(trim_white_space(lines.front())), {}};
  std::string rest;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The separator goes before every line but the first of the rest, which keeps blank lines
    // inside the description.
    if (i > 1) rest += '\n';
    rest += lines[i];
  }
  task.description = std::string(trim_white_space(rest));
  return task;
}

}  // namespace

Result<Sticky> new_sticky_note(OpsContext& ctx) {
  std::string user = TRY(acting_user_id(ctx));
  return create_sticky_note(ctx, user);
}

Result<Sticky> create_sticky_note(OpsContext& ctx, std::string_view user_id) {
  // The workspace comes first because the note must carry its id.
  Workspace workspace = TRY(ensure_workspace(ctx.store, ctx.clock, user_id, kStickyWorkspaceName));
  Sticky note;
  note.id = new_uuid_v4();
  note.workspace_id = workspace.id;
  note.owner_id = user_id;
  note.kind = StickyKind::Note;
  note.theme = "dark";
  note.created_at = ctx.now();
  // One clock reading serves both stamps, so a new note shows no edit. This is also the first
  // stamp a window hands back when it saves.
  note.updated_at = note.created_at;
  TRY(save_sticky(ctx.store, note));
  return note;
}

Result<Timestamp> save_sticky_note(OpsContext& ctx, const Sticky& sticky) {
  // The sticky's own `updated_at` is the stamp to compare against, not the one to write; the new
  // stamp is the clock's time.
  return save_sticky_window(ctx.store, sticky, sticky.updated_at, ctx.now());
}

Result<Issue> file_sticky_as_task(OpsContext& ctx, std::string_view sticky_id) {
  std::string user = TRY(acting_user_id(ctx));
  std::string issue_id = TRY(ensure_sticky_task(ctx, sticky_id, user));
  // Loaded afresh by id, so a task filed earlier is answered as it stands now.
  return load_issue(ctx.store, issue_id);
}

Result<std::string> ensure_sticky_task(OpsContext& ctx, std::string_view sticky_id, std::string_view user_id) {
  Sticky note = TRY(load_sticky(ctx.store, sticky_id));
  // Checked before the text, so a filed note still answers its task after its content was emptied.
  if (note.issue_id) return *note.issue_id;
  // Trimming before the split makes the first line with text the title: "\n\nPay rent\nby Friday"
  // is titled "Pay rent". The view points into note.content, which must stay unchanged until
  // split_note has copied it.
  std::string_view content = trim_white_space(note.content);
  if (content.empty()) return fail(invalid_error("Write something first."));
  Workspace workspace = TRY(ensure_workspace(ctx.store, ctx.clock, user_id, kStickyWorkspaceName));
  auto teams = TRY(load_teams(ctx.store, workspace.id));
  // front() below is undefined on an empty list, so this check must stay ahead of it.
  if (teams.empty()) return fail(invalid_error("There's no team to add this to yet."));
  NoteAsTask parts = split_note(content);
  NewIssue draft = new_issue_draft(workspace.id, teams.front().id, user_id, parts.title);
  draft.description = std::move(parts.description);
  Issue issue = TRY(create_issue(ctx.store, draft));
  // The link can only be written after create_issue, which supplies the id.
  note.issue_id = issue.id;
  note.kind = StickyKind::IssueRef;
  note.updated_at = ctx.now();
  TRY(save_sticky(ctx.store, note));
  return issue.id;
}

Result<StickyBootstrap> sticky_bootstrap_data(OpsContext& ctx, std::string_view sticky_id) {
  StickyBootstrap boot;
  boot.sticky = TRY(load_sticky(ctx.store, sticky_id));
  if (boot.sticky.issue_id) {
    // A task that cannot be loaded opens the note without it.
    if (auto issue = load_issue(ctx.store, *boot.sticky.issue_id)) boot.issue = std::move(*issue);
  }
  boot.themes.assign(STICKY_THEMES.begin(), STICKY_THEMES.end());
  // "system" stands in only when no theme was ever stored; a failed read still fails the call.
  boot.theme = TRY(read_setting(ctx.store, setting::kTheme)).value_or("system");
  return boot;
}

Result<NoteImage> attach_note_picture(OpsContext& ctx, std::string_view sticky_id, std::string_view name,
                                      std::string_view mime, std::string_view data) {
  // Decoding comes first, so text that is refused never reaches the store.
  auto bytes = TRY(decode_note_image(data));
  return add_note_image(ctx.store, sticky_id, name, mime, bytes);
}

Result<std::string> note_picture_data_url(OpsContext& ctx, std::string_view image_id) {
  NoteImageData image = TRY(load_note_image(ctx.store, image_id));
  return "data:" + image.mime + ";base64," + base64_encode(image.bytes);
}

}  // namespace wenlo
