// What changed lately, in batches by who made them and how they arrived, each
// batch put back on request: this is what makes letting an assistant write
// to the workspace a reasonable thing to do.
import { askConfirm } from "../components/ask";
import { priorityLabel } from "../components/issue-card";
import { emptyState } from "../components/empty-state";
import { el, render } from "../dom";
import { api, reportError, toWenloError } from "../ipc";
import { get, issueById, reference } from "../store";
import type { Activity, ChangeSession } from "../types";
import { relativeTime, sentenceOf, type Sentences } from "./detail/words";
import { openPanel, type Panel } from "./panel";

export interface RecentChangesOptions {
  onToast(message: string): void;
  // Something was put back: the view is out of date.
  onChanged(): void;
}

// A batch shows this many of its changes; the rest is counted.
const SHOWN = 12;

const count = (n: number): string => (n === 1 ? "1 change" : `${n} changes`);

// An assistant acts for the person who asked it and shares their id, so how
// the change arrived tells the two apart.
export function describe(session: ChangeSession, mine: boolean): string {
  const actor = session.via === "assistant" ? "An assistant" : mine ? "You" : "Somebody else";
  return `${actor} — ${count(session.entries.length)}`;
}

const given = (value: unknown): boolean => value !== undefined && value !== null && value !== "";

const WORDS: Sentences = {
  created: () => "filed it",
  stateChanged: (e) => `moved it to ${e.to}`,
  priorityChanged: (e) => (given(e.to) && e.to !== "none" ? `set priority to ${priorityLabel(String(e.to))}` : "cleared the priority"),
  titleChanged: () => "renamed it",
  assigneeChanged: (e) => (given(e.to) ? "assigned it" : "unassigned it"),
  projectChanged: (e) => (given(e.to) ? `filed it in ${e.to}` : "took it out of its project"),
  archived: () => "archived it",
  unarchived: () => "brought it back",
  labelAdded: (e) => `tagged it ${e.label ?? ""}`,
  labelRemoved: (e) => `removed the ${e.label ?? ""} tag`,
};

// The kinds of change that can be put back: a batch of them offering nothing
// was put back already, or written over since.
const UNDOABLE = new Set(["stateChanged", "priorityChanged", "assigneeChanged", "titleChanged", "dueDateChanged", "estimateChanged", "parentChanged"]);

export function saidChange(entry: Activity): string {
  return sentenceOf(WORDS, entry) ?? "changed it";
}

export const putBackText = (reversible: number): string => `Put ${count(reversible)} back`;

let current: Panel | null = null;

export const isOpen = (): boolean => current !== null;

export function close(): void {
  current?.close();
}

export function open(options: RecentChangesOptions): void {
  close();
  const panel = openPanel({
    title: "What changed lately",
    label: "Recent changes",
    modal: true,
    className: "recent-changes-panel",
    body: el("p", { class: "panel-note", text: "Looking…" }),
    onClose: () => {
      if (current === panel) current = null;
    },
  });
  current = panel;
  void draw(panel, options);
}

async function draw(panel: Panel, options: RecentChangesOptions): Promise<void> {
  let sessions: ChangeSession[];
  try {
    const workspace = get().workspace;
    if (!workspace) throw new Error("no workspace is open");
    sessions = await api.recentSessions(workspace.id);
  } catch (error) {
    reportError("review.list", error);
    if (panel.isOpen) render(panel.body, el("p", { class: "panel-problem", text: "Couldn't read what changed." }));
    return;
  }
  if (!panel.isOpen) return;
  if (sessions.length === 0) {
    render(panel.body, emptyState("Nothing has changed yet.", "Anything you or an assistant does to a task shows up here, in batches.", { iconName: "cycle", className: "changes-empty" }));
    return;
  }
  const me = get().currentUserId;
  render(
    panel.body,
    el(
      "p",
      { class: "panel-note" },
      "Grouped by who made them and when. An assistant acts for you, so the two are told apart by how the change arrived rather than by who it is credited to.",
    ),
    sessions.map((session) => batch(panel, options, session, session.actorId === me)),
  );
}

function entryRow(entry: Activity): HTMLElement {
  const issue = issueById(entry.issueId);
  return el(
    "li",
    { class: "change-entry" },
    el("span", { class: "change-task" }, issue ? [el("span", { class: "change-reference", text: reference(issue) }), " ", el("span", { class: "change-title", text: issue.title })] : null),
    el("span", { class: "change-words", text: saidChange(entry) }),
  );
}

function batch(panel: Panel, options: RecentChangesOptions, session: ChangeSession, mine: boolean): HTMLElement {
  const hidden = session.entries.length - SHOWN;
  return el(
    "section",
    { class: session.via === "assistant" ? "change-batch is-assistant" : "change-batch" },
    el(
      "header",
      { class: "change-batch-header" },
      el("h3", { class: "change-batch-title", text: describe(session, mine) }),
      el("time", { class: "change-batch-time", dateTime: session.endedAt, text: relativeTime(session.endedAt) }),
    ),
    el(
      "ul",
      { class: "change-entries" },
      session.entries.slice(0, SHOWN).map(entryRow),
      hidden > 0 ? el("li", { class: "change-more", text: `and ${hidden} more` }) : null,
    ),
    undoControl(panel, options, session),
  );
}

function undoControl(panel: Panel, options: RecentChangesOptions, session: ChangeSession): HTMLElement {
  if (session.reversible === 0) {
    const spent = session.entries.some((entry) => UNDOABLE.has(entry.kind));
    return el("p", {
      class: "change-fixed",
      text: spent ? "Already put back, or changed again since." : "Nothing here can be put back automatically — filing and archiving have no previous state to restore.",
    });
  }
  const text = putBackText(session.reversible);
  const button = el("button", { type: "button", class: "button is-small change-undo", text });
  button.addEventListener("click", async () => {
    const sure = await askConfirm(`${text}?`, {
      body: "Each one goes back to what it was before. This is recorded like any other edit, so it can be seen — and undone — in turn.",
      confirm: "Put it back",
    });
    if (!sure) return;
    button.disabled = true;
    try {
      // Every id goes: the command skips what cannot be put back.
      const undone = await api.undoChanges(session.entries.map((entry) => entry.id));
      options.onToast(`${count(undone)} put back.`);
    } catch (error) {
      options.onToast(toWenloError(error).message || "That couldn't be put back.");
      reportError("review.undo", error);
      button.disabled = false;
      return;
    }
    options.onChanged();
    panel.close();
  });
  return el("div", { class: "change-undo-row" }, button);
}
