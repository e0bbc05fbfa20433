// The schema, one migration at a time. Files written by earlier versions must
// keep opening, so a migration is never edited once released: changes go into
// a new one at the end of the list.
#include "core/schema/migrations.hpp"

namespace wenlo {

namespace {

// The base tables that later migrations build on. References carry the deletion rules: rows a
// parent owns go with it, optional links such as an assignee or a project turn NULL, and plain
// ones refuse. So with references checked, a workflow state cannot be deleted alone while any
// task, archived or not, still names it; its tasks must move first. sync_ops has no references, so
// the journal entry for a deletion outlives the row. Positions are TEXT and compare as text, '10'
// before '9', with id settling ties in several indexes. A partial index serves only queries that
// repeat its WHERE condition.
constexpr const char* kInitial = R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  avatar_url TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  slug TEXT NOT NULL UNIQUE,
  icon TEXT,
  -- Once on, the service only ever holds ciphertext for this workspace.
  e2ee_enabled INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE workspace_members (
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('guest', 'member', 'admin', 'owner')),
  joined_at TEXT NOT NULL,
  PRIMARY KEY (workspace_id, user_id)
);

CREATE TABLE teams (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  key TEXT NOT NULL,
  icon TEXT,
  color TEXT,
  next_issue_number INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (workspace_id, key)
);

CREATE TABLE team_members (
  team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  joined_at TEXT NOT NULL,
  PRIMARY KEY (team_id, user_id)
);

CREATE TABLE invites (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  email TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('guest', 'member', 'admin', 'owner')),
  -- Single use; never logged and never placed in a URL query string.
  token TEXT NOT NULL UNIQUE,
  invited_by TEXT NOT NULL REFERENCES users(id),
  expires_at TEXT NOT NULL,
  created_at TEXT NOT NULL
);

CREATE TABLE workflow_states (
  id TEXT PRIMARY KEY,
  team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  -- Teams rename columns freely; the kind keeps "is it done?" answerable.
  kind TEXT NOT NULL CHECK (kind IN ('backlog', 'unstarted', 'started', 'completed', 'canceled')),
  color TEXT NOT NULL,
  position TEXT NOT NULL
);

CREATE TABLE projects (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL CHECK (status IN ('backlog', 'planned', 'inProgress', 'paused', 'completed', 'canceled')),
  lead_id TEXT REFERENCES users(id) ON DELETE SET NULL,
  icon TEXT,
  color TEXT,
  start_date TEXT,
  target_date TEXT,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  archived_at TEXT
);

CREATE TABLE project_teams (
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  PRIMARY KEY (project_id, team_id)
);

CREATE TABLE milestones (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  target_date TEXT,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL,
  completed_at TEXT
);

CREATE TABLE cycles (
  id TEXT PRIMARY KEY,
  team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  number INTEGER NOT NULL,
  name TEXT,
  starts_at TEXT NOT NULL,
  ends_at TEXT NOT NULL,
  completed_at TEXT,
  UNIQUE (team_id, number)
);

CREATE TABLE labels (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  color TEXT NOT NULL,
  description TEXT,
  UNIQUE (workspace_id, name)
);

CREATE TABLE issues (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  -- Per team and never reused: with the team's key it makes "ENG-142".
  number INTEGER NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  state_id TEXT NOT NULL REFERENCES workflow_states(id),
  priority TEXT NOT NULL CHECK (priority IN ('none', 'low', 'medium', 'high', 'urgent')),
  estimate INTEGER,
  assignee_id TEXT REFERENCES users(id) ON DELETE SET NULL,
  creator_id TEXT NOT NULL REFERENCES users(id),
  parent_id TEXT REFERENCES issues(id) ON DELETE SET NULL,
  project_id TEXT REFERENCES projects(id) ON DELETE SET NULL,
  cycle_id TEXT REFERENCES cycles(id) ON DELETE SET NULL,
  milestone_id TEXT REFERENCES milestones(id) ON DELETE SET NULL,
  start_date TEXT,
  due_date TEXT,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT,
  -- Archived tasks stay queryable but drop out of every default view.
  archived_at TEXT,
  UNIQUE (team_id, number)
);

CREATE TABLE issue_labels (
  issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  label_id TEXT NOT NULL REFERENCES labels(id) ON DELETE CASCADE,
  PRIMARY KEY (issue_id, label_id)
);

-- Stored once and read from both ends: "a blocks b" makes b wait on a.
CREATE TABLE issue_relations (
  from_issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  to_issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('blocks', 'relates', 'duplicates')),
  created_at TEXT NOT NULL,
  PRIMARY KEY (from_issue_id, to_issue_id, kind),
  CHECK (from_issue_id <> to_issue_id)
);

CREATE TABLE comments (
  id TEXT PRIMARY KEY,
  issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  author_id TEXT NOT NULL REFERENCES users(id),
  body TEXT NOT NULL,
  parent_id TEXT REFERENCES comments(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  -- Tombstoned rather than removed, so replies keep their parent.
  deleted_at TEXT
);

CREATE TABLE activities (
  id TEXT PRIMARY KEY,
  issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  actor_id TEXT NOT NULL REFERENCES users(id),
  -- Typed JSON, not prose, so the timeline can be reworded.
  payload TEXT NOT NULL,
  created_at TEXT NOT NULL
);

CREATE TABLE subscriptions (
  issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (issue_id, user_id)
);

CREATE TABLE views (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  team_id TEXT REFERENCES teams(id) ON DELETE CASCADE,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT,
  spec TEXT NOT NULL,
  shared INTEGER NOT NULL DEFAULT 0,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE TABLE stickies (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('note', 'issueRef', 'checklist')),
  title TEXT NOT NULL DEFAULT '',
  -- While 0 the title follows the first words of the body.
  title_edited INTEGER NOT NULL DEFAULT 0,
  content TEXT NOT NULL DEFAULT '',
  theme TEXT NOT NULL DEFAULT 'yellow',
  issue_id TEXT REFERENCES issues(id) ON DELETE SET NULL,
  x INTEGER,
  y INTEGER,
  width INTEGER,
  height INTEGER,
  pinned INTEGER NOT NULL DEFAULT 0,
  -- 1 when closed with its button; only notes dismissed by a click elsewhere
  -- come back with the hot-key.
  dismissed INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

-- The append-only journal of local changes awaiting push.
CREATE TABLE sync_ops (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('insert', 'update', 'delete')),
  payload TEXT NOT NULL,
  hlc_wall INTEGER NOT NULL,
  hlc_counter INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  -- NULL until the service has acknowledged the operation.
  pushed_at TEXT
);

CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE INDEX idx_issues_team_position ON issues (team_id, position, id) WHERE archived_at IS NULL;
CREATE INDEX idx_issues_workspace ON issues (workspace_id) WHERE archived_at IS NULL;
CREATE INDEX idx_issues_state ON issues (state_id);
CREATE INDEX idx_issues_assignee ON issues (assignee_id) WHERE archived_at IS NULL;
CREATE INDEX idx_issues_project ON issues (project_id) WHERE project_id IS NOT NULL;
CREATE INDEX idx_issues_cycle ON issues (cycle_id) WHERE cycle_id IS NOT NULL;
CREATE INDEX idx_issues_parent ON issues (parent_id) WHERE parent_id IS NOT NULL;
CREATE INDEX idx_issues_updated ON issues (workspace_id, updated_at DESC);
CREATE INDEX idx_workflow_states_team ON workflow_states (team_id, position, id);
CREATE INDEX idx_teams_workspace ON teams (workspace_id);
CREATE INDEX idx_projects_workspace ON projects (workspace_id, position, id) WHERE archived_at IS NULL;
CREATE INDEX idx_milestones_project ON milestones (project_id, position, id);
CREATE INDEX idx_cycles_team ON cycles (team_id, starts_at);
CREATE INDEX idx_labels_workspace ON labels (workspace_id);
CREATE INDEX idx_issue_labels_label ON issue_labels (label_id);
CREATE INDEX idx_issue_relations_to ON issue_relations (to_issue_id);
CREATE INDEX idx_comments_issue ON comments (issue_id, created_at);
CREATE INDEX idx_activities_issue ON activities (issue_id, created_at DESC);
CREATE INDEX idx_views_workspace ON views (workspace_id, position, id);
CREATE INDEX idx_stickies_owner ON stickies (owner_id, updated_at DESC);
CREATE INDEX idx_stickies_issue ON stickies (issue_id) WHERE issue_id IS NOT NULL;
-- The push queue: everything not yet acknowledged, oldest first.
CREATE INDEX idx_sync_ops_pending ON sync_ops (hlc_wall, hlc_counter) WHERE pushed_at IS NULL;
)sql";

// A template's name is unique in the whole workspace, so two teams of one workspace cannot both
// have a template of the same name, even though team_id is set on each. Deleting a template takes
// its recurrences with it, and deleting a team takes both. An interval of 0 or less is refused,
// since it could never move next_run_at forward. The index of due runs holds just the rows whose
// enabled is exactly 1, so a due query has to say enabled = 1 to use it, and switching a
// recurrence off takes it out of the index.
constexpr const char* kPlanning = R"sql(
-- A template's payload is JSON so that new fields need no migration.
CREATE TABLE templates (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  team_id TEXT REFERENCES teams(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  payload TEXT NOT NULL,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (workspace_id, name)
);

-- next_run_at is stored, so a window missed while nothing ran is still due.
CREATE TABLE recurrences (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  template_id TEXT NOT NULL REFERENCES templates(id) ON DELETE CASCADE,
  cadence TEXT NOT NULL CHECK (cadence IN ('daily', 'weekly', 'monthly')),
  interval INTEGER NOT NULL DEFAULT 1 CHECK (interval > 0),
  next_run_at TEXT NOT NULL,
  last_run_at TEXT,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);

CREATE TABLE initiatives (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  target_date TEXT,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  archived_at TEXT
);

CREATE TABLE initiative_projects (
  initiative_id TEXT NOT NULL REFERENCES initiatives(id) ON DELETE CASCADE,
  project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  PRIMARY KEY (initiative_id, project_id)
);

CREATE INDEX idx_templates_workspace ON templates (workspace_id, position, id);
CREATE INDEX idx_recurrences_due ON recurrences (next_run_at) WHERE enabled = 1;
CREATE INDEX idx_initiatives_workspace ON initiatives (workspace_id, position, id) WHERE archived_at IS NULL;
CREATE INDEX idx_initiative_projects_project ON initiative_projects (project_id);
)sql";

// Deleting the actor keeps the update and clears actor_id, while deleting the recipient or the
// task removes it. In the inbox index read_at comes before created_at, so one person's rows with a
// NULL read_at lie together, newest first. The two inserts can meet on one row: for a task that u1
// both created and owns, the first writes (task, u1) and the second hits the primary key, where OR
// IGNORE skips it instead of failing the migration. They cover tasks present when this runs and
// leave no trigger behind, so code that files or assigns a task later must add the follower
// itself.
constexpr const char* kUpdates = R"sql(
-- One activity per event, one update per person who should hear of it.
CREATE TABLE notifications (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  actor_id TEXT REFERENCES users(id) ON DELETE SET NULL,
  payload TEXT NOT NULL,
  created_at TEXT NOT NULL,
  read_at TEXT
);

CREATE INDEX idx_notifications_inbox ON notifications (user_id, workspace_id, read_at, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_subscriptions_issue ON subscriptions (issue_id);

-- From now on filing or owning a task follows it; existing open work gets
-- the same followers so nobody stops hearing about their own tasks.
INSERT OR IGNORE INTO subscriptions (issue_id, user_id, created_at)
  SELECT id, creator_id, created_at FROM issues WHERE archived_at IS NULL;
INSERT OR IGNORE INTO subscriptions (issue_id, user_id, created_at)
  SELECT id, assignee_id, created_at FROM issues WHERE archived_at IS NULL AND assignee_id IS NOT NULL;
)sql";

// Both columns can be NULL and have no default, so each row from before this migration reads NULL
// here while its text is complete. Readers have to take NULL as "no state stored" and start from
// the text. Code that changes description or body without its state leaves the two apart, as
// nothing in the schema ties them together.
constexpr const char* kRichText = R"sql(
-- The text columns stay authoritative; these hold the merge substrate.
ALTER TABLE issues ADD COLUMN description_state BLOB;
ALTER TABLE comments ADD COLUMN body_state BLOB;
)sql";

// The column name "trigger" is quoted because TRIGGER is an SQL keyword. An insert may leave out
// conditions, which then become an empty JSON array, but it has to supply a trigger and actions.
// The schema does not check that these texts are well-formed JSON, so a reader meets whatever was
// written. Neither name nor position is unique within a team, so a query that needs a fixed order
// between equal positions must add a further sort column.
constexpr const char* kAutomations = R"sql(
CREATE TABLE automations (
  id TEXT PRIMARY KEY,
  team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  -- Switched off rather than deleted, so it can be put back.
  enabled INTEGER NOT NULL DEFAULT 1,
  "trigger" TEXT NOT NULL,
  conditions TEXT NOT NULL DEFAULT '[]',
  actions TEXT NOT NULL,
  position TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE INDEX idx_automations_team ON automations (team_id, position);
)sql";

// The unique index covers just the rows without an end, so a person can have any number of
// finished entries beside the running one. Its key is user_id alone, so the limit holds across all
// tasks and workspaces: with a timer open on task A, inserting an open entry for task B fails.
// Code that switches timers therefore has to set ended_at on the first entry before it inserts the
// second. Clearing ended_at on an old entry fails in the same way while another one runs.
constexpr const char* kTime = R"sql(
-- A running timer is an entry whose end is still NULL.
CREATE TABLE time_entries (
  id TEXT PRIMARY KEY,
  issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);

CREATE INDEX idx_time_entries_issue ON time_entries (issue_id, started_at);
-- One running timer per person: a second would count every minute twice.
CREATE UNIQUE INDEX idx_time_entries_running ON time_entries (user_id) WHERE ended_at IS NULL;
)sql";

// One path can be attached once to a task but to many tasks, each with its own row and its own
// copy of the title. That copy does not follow a rename until some code writes it again. Paths
// compare byte for byte, so two spellings that differ in case count as two attachments. Deleting
// the task removes these rows and leaves the note itself alone.
constexpr const char* kPellamNotes = R"sql(
-- The path and title only: the notes application owns the note.
CREATE TABLE note_attachments (
  id TEXT PRIMARY KEY,
  issue_id TEXT NOT NULL REFERENCES issues(id) ON DELETE CASCADE,
  path TEXT NOT NULL,
  title TEXT NOT NULL,
  attached_at TEXT NOT NULL,
  UNIQUE (issue_id, path)
);

CREATE INDEX idx_note_attachments_issue ON note_attachments (issue_id);
)sql";

// SQLite refuses to add a NOT NULL column without a non-null default, so the default is what lets
// this run on a table that already has notes. Those notes read the default until something writes
// their boxes, and so do notes inserted by a statement that does not name the column.
constexpr const char* kStickyBoxes = R"sql(
-- The note's working state, kept for the window that draws it.
ALTER TABLE stickies ADD COLUMN boxes TEXT NOT NULL DEFAULT '';
)sql";

// The column is NOT NULL, so "no icon chosen" has a single form here and readers need no NULL
// test, unlike the icon of a team or a project, which can be NULL. Columns that existed before
// keep the look of their kind, because they take the default.
constexpr const char* kColumnIcons = R"sql(
-- Empty means the icon of the column's kind.
ALTER TABLE workflow_states ADD COLUMN icon TEXT NOT NULL DEFAULT '';
)sql";

// Activities written before this migration all read 'app', and so does a later insert that does
// not name the column, so code recording another origin has to set it explicitly. There is no
// CHECK on the value: a new origin needs no migration, but a misspelt one is stored as it is.
constexpr const char* kActivityVia = R"sql(
ALTER TABLE activities ADD COLUMN via TEXT NOT NULL DEFAULT 'app';
)sql";

// The same mark as on activities, under a number of its own: a file already at version 10 runs
// just this step, while one at version 9 runs both. The two statements share the migration's
// transaction, so comments and issues gain the column together or not at all. Existing rows of
// both tables read 'app'.
constexpr const char* kAuthoredVia = R"sql(
ALTER TABLE comments ADD COLUMN via TEXT NOT NULL DEFAULT 'app';
ALTER TABLE issues ADD COLUMN via TEXT NOT NULL DEFAULT 'app';
)sql";

// Deleting a sticky deletes its images and their bytes, with no files to clean up. Because the
// contents sit beside the name and type, a query that lists images should name its columns;
// selecting all of them loads every picture. The position is an integer here, so 9 sorts before
// 10, unlike the text positions of other tables. It defaults to 0, and the index ends in id so
// that images left at the same position still have a fixed order.
constexpr const char* kNoteImages = R"sql(
-- The bytes live in the row, so the database stays one thing to back up.
CREATE TABLE note_images (
  id TEXT PRIMARY KEY,
  sticky_id TEXT NOT NULL REFERENCES stickies(id) ON DELETE CASCADE,
  name TEXT NOT NULL DEFAULT '',
  mime TEXT NOT NULL,
  bytes BLOB NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
);

CREATE INDEX idx_note_images_sticky ON note_images (sticky_id, position, id);
)sql";

// The primary key is the operation's id, so an operation pulled twice can be parked just once.
// There are no references to other tables, since a parked operation may name a workspace or a row
// this device does not have, and a reference would refuse it. For the same reason nothing here is
// removed by a cascade: whoever applies or gives up an operation has to delete its row. The entity
// index is not unique, as several operations can wait on one row.
constexpr const char* kSyncParked = R"sql(
-- Pulled operations that cannot be written yet, kept whole and retried.
CREATE TABLE sync_parked (
  op_id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  payload TEXT NOT NULL,
  parked_at TEXT NOT NULL
);

CREATE INDEX idx_sync_parked_entity ON sync_parked (entity, entity_id);
)sql";

// The two limits describe the same contents: Base64 writes 4 characters for every 3 bytes, so
// 3145728 bytes (3 MiB) become 3145728 / 3 * 4 = 4194304 characters, with no room for line breaks.
// Change one and the other must follow. The last CHECK demands exactly one owner: both NULL gives
// 1 <> 1 and both set gives 0 <> 0, each refused. Moving an attachment from a project to a task
// therefore has to change both columns in one UPDATE. The references cascade, because setting the
// sole owner to NULL would break that CHECK.
constexpr const char* kAttachments = R"sql(
CREATE TABLE attachments (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  project_id TEXT REFERENCES projects(id) ON DELETE CASCADE,
  issue_id TEXT REFERENCES issues(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  mime TEXT NOT NULL,
  size INTEGER NOT NULL CHECK (size > 0 AND size <= 3145728),
  -- The Base64 text of the contents.
  data TEXT NOT NULL CHECK (length(data) <= 4194304),
  created_at TEXT NOT NULL,
  CHECK ((project_id IS NULL) <> (issue_id IS NULL))
);

CREATE INDEX attachments_project ON attachments (project_id, created_at);
CREATE INDEX attachments_issue ON attachments (issue_id, created_at);
)sql";

// Journalling a change reads the device's newest clock, and the merge reads a
// row's entries; without these both scan the whole journal.
constexpr const char* kSyncOpsLookups = R"sql(
CREATE INDEX idx_sync_ops_device_clock ON sync_ops (device_id, hlc_wall, hlc_counter);
CREATE INDEX idx_sync_ops_entity ON sync_ops (entity, entity_id);
)sql";

// Filing a task reads the last place in its column, and so does a move to
// the bottom of a column; without this both read every task of the column.
constexpr const char* kColumnPositions = R"sql(
CREATE INDEX idx_issues_state_position ON issues (state_id, position, id) WHERE archived_at IS NULL;
)sql";

// What the merge of pulled changes keeps beside the rows: the winning clock
// of each field written from elsewhere, a tombstone per deleted row, and the
// newest clock seen from elsewhere, which local clocks must pass.
constexpr const char* kSyncMergeState = R"sql(
CREATE TABLE sync_field_clocks (
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  field TEXT NOT NULL,
  hlc_wall INTEGER NOT NULL,
  hlc_counter INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  PRIMARY KEY (entity, entity_id, field)
) WITHOUT ROWID;

CREATE TABLE sync_tombstones (
  entity TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  hlc_wall INTEGER NOT NULL,
  hlc_counter INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  PRIMARY KEY (entity, entity_id)
) WITHOUT ROWID;

CREATE TABLE sync_remote_clock (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  hlc_wall INTEGER NOT NULL,
  hlc_counter INTEGER NOT NULL
);
)sql";

// Where a deleted column sent its tasks, so that a task filed or moved into
// it elsewhere, arriving later, follows them on every device.
constexpr const char* kColumnHeirs = R"sql(
ALTER TABLE sync_tombstones ADD COLUMN heir_id TEXT;
)sql";

// Sealed changes that arrived before this device had the key to open them.
constexpr const char* kSyncSealedKept = R"sql(
CREATE TABLE sync_sealed_kept (
  workspace_id TEXT NOT NULL,
  op_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  op TEXT NOT NULL,
  PRIMARY KEY (workspace_id, op_id)
) WITHOUT ROWID;
)sql";

// The merge reads a pulled row's own entries from its oldest pulled clock on:
// with the clock in the index, a row with a long history is not read whole.
constexpr const char* kSyncOpsRowClocks = R"sql(
CREATE INDEX idx_sync_ops_entity_clock ON sync_ops (entity, entity_id, hlc_wall, hlc_counter);
)sql";

// Every device's first run makes a local user without an address, and a
// linked workspace brings the others' users: an address is one person's, an
// empty one anyone's. The table is made again without its unique address.
constexpr const char* kUsersWithoutAddress = R"sql(
CREATE TABLE users_without_unique_email (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL,
  display_name TEXT NOT NULL,
  avatar_url TEXT,
  created_at TEXT NOT NULL
);
INSERT INTO users_without_unique_email (id, email, display_name, avatar_url, created_at)
  SELECT id, email, display_name, avatar_url, created_at FROM users;
DROP TABLE users;
ALTER TABLE users_without_unique_email RENAME TO users;
CREATE UNIQUE INDEX idx_users_email ON users (email) WHERE email <> '';
)sql";

// The runner walks this table from the top and skips entries whose version is not above the
// file's, so a file at 13 gets 14 to 21. The order has to follow the numbers: were 22 placed
// before 21, the file would be at 22 by the time 21 came up, and 21 would be skipped for good.
// Later entries also lean on earlier ones, as column-heirs alters a table that sync-merge-state
// creates. The flag on 21 matters because dropping users with references checked would delete its
// rows first and cascade into memberships and other tables.
constexpr Migration kMigrations[] = {
    {1, "initial", kInitial},
    {2, "planning", kPlanning},
    {3, "updates", kUpdates},
    {4, "rich-text", kRichText},
    {5, "automations", kAutomations},
    {6, "time", kTime},
    {7, "pellam-notes", kPellamNotes},
    {8, "sticky-boxes", kStickyBoxes},
    {9, "column-icons", kColumnIcons},
    {10, "activity-via", kActivityVia},
    {11, "authored-via", kAuthoredVia},
    {12, "note-images", kNoteImages},
    {13, "sync-parked", kSyncParked},
    {14, "attachments", kAttachments},
    {15, "sync-ops-lookups", kSyncOpsLookups},
    {16, "column-positions", kColumnPositions},
    {17, "sync-merge-state", kSyncMergeState},
    {18, "column-heirs", kColumnHeirs},
    {19, "sync-sealed-kept", kSyncSealedKept},
    {20, "sync-ops-row-clocks", kSyncOpsRowClocks},
    {21, "users-without-address", kUsersWithoutAddress, true},
};

// Adding a migration means raising kSchemaVersion in the header too; forgetting either half stops
// the build here. This compares just the number of entries with the constant, so a repeated or
// missing version number inside the table still compiles. The constant equals the last version
// only while the entries run 1, 2, 3 and so on without gaps.
static_assert(std::size(kMigrations) == kSchemaVersion);

}  // namespace

// The span points into a constant array that lives as long as the program, so callers can keep it
// without copying. The array itself is local to this source, which makes this function the way
// other code reaches it.
std::span<const Migration> migrations() { return kMigrations; }

}  // namespace wenlo
