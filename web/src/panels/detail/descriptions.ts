// Description saves. The field saves while it is typed in, and a save never
// redraws the panel: a redraw would take the field from under the typist.
// Saves of one task run one at a time and land in order; a failed save keeps
// its words waiting, so the next leave, close or open sends them again.
import type { Toast } from "../../components/toast";
import { el } from "../../dom";
import { api } from "../../ipc";
import { upsertIssue } from "../../store";
import { failed } from "./context";
import { keep, sizeToText } from "./keep-place";

export const TYPING_MS = 800;

interface Entry {
  // What the command last confirmed.
  saved: string;
  timer: ReturnType<typeof setTimeout> | null;
  pending: string | null;
  // The text of the latest save sent, while any is in flight.
  sending: string | null;
  busy: number;
  chain: Promise<void>;
}

// One entry per task for the life of the page: a save started for one task
// completes for that task whatever the panel shows by then.
const entries = new Map<string, Entry>();

function entryOf(issueId: string, answered = ""): Entry {
  let entry = entries.get(issueId);
  if (!entry) entries.set(issueId, (entry = { saved: answered, timer: null, pending: null, sending: null, busy: 0, chain: Promise.resolve() }));
  return entry;
}

const unsaved = (entry: Entry): boolean => entry.timer !== null || entry.pending !== null || entry.busy > 0;

export function send(issueId: string, toast: Toast): Promise<void> {
  const entry = entryOf(issueId);
  if (entry.timer !== null) clearTimeout(entry.timer);
  entry.timer = null;
  const text = entry.pending;
  if (text === null) return entry.chain;
  entry.pending = null;
  entry.busy += 1;
  entry.sending = text;
  entry.chain = entry.chain.then(async () => {
    try {
      if (text === entry.saved) return;
      const issue = await api.updateIssue({ id: issueId, description: text });
      entry.saved = issue.description ?? "";
      upsertIssue(issue);
    } catch (error) {
      // Newer words win; otherwise these wait for the next leave or close.
      if (entry.pending === null) entry.pending = text;
      failed({ toast }, "detail.description", error, "That description didn't save.");
    } finally {
      entry.busy -= 1;
      if (entry.busy === 0) entry.sending = null;
    }
  });
  return entry.chain;
}

export function queue(issueId: string, text: string, delayMs: number, toast: Toast): void {
  const entry = entryOf(issueId);
  if (entry.timer !== null) clearTimeout(entry.timer);
  entry.timer = null;
  entry.pending = text;
  if (delayMs > 0) entry.timer = setTimeout(() => void send(issueId, toast), delayMs);
  else void send(issueId, toast);
}

// Sends each task's words still waiting, each to its own task.
export function sendWaiting(toast: Toast): Promise<void> {
  const sends = [...entries].filter(([, e]) => e.timer !== null || e.pending !== null).map(([id]) => send(id, toast));
  return Promise.all(sends).then(() => undefined);
}

// Resolves once the saves already sent for the task have landed, so that a
// read after them sees their text.
export const settled = (issueId: string): Promise<void> => entries.get(issueId)?.chain ?? Promise.resolve();

// The text the field shows for an answer: words not yet confirmed win over
// the answer, which may predate them.
export function shownText(issueId: string, answered: string): string {
  const entry = entryOf(issueId, answered);
  if (!unsaved(entry)) {
    entry.saved = answered;
    return answered;
  }
  return entry.pending ?? entry.sending ?? answered;
}

export function descriptionField(issueId: string, answered: string, toast: Toast): HTMLTextAreaElement {
  const field = el("textarea", { class: "detail-description", rows: 3, placeholder: "Add some detail…", "aria-label": "Description" });
  field.value = shownText(issueId, answered);
  keep(field, "description");
  field.addEventListener("input", () => {
    sizeToText(field);
    queue(issueId, field.value, TYPING_MS, toast);
  });
  field.addEventListener("blur", () => {
    if (field.isConnected) queue(issueId, field.value, 0, toast);
  });
  return field;
}
