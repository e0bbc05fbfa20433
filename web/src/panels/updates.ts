// What happened to the work the user follows, one sentence per update. Only
// an update the user actually opens is marked read; "Mark all read" is there
// for the rest.
import { emptyState } from "../components/empty-state";
import { el, render } from "../dom";
import { api, reportError, toWenloError } from "../ipc";
import type { Notification } from "../types";
import { openPanel, type Panel } from "./panel";

export interface UpdatesOptions {
  workspaceId: string;
  onOpenIssue(issueId: string): void;
  onToast(message: string): void;
  onCountChanged(count: number): void;
}

const VERBS = new Map<string, string>([
  ["assigned", "gave you"],
  ["unassigned", "took back"],
  ["commented", "said something on"],
  ["completed", "finished"],
  ["stateChanged", "moved"],
]);

// The words in front of the task's reference and title.
export function sentence(update: Notification): string {
  return `${update.actorName || "Someone"} ${VERBS.get(update.kind) ?? "changed"}`;
}

// The second line, when the kind has one.
export function detail(update: Notification): string | null {
  if (update.kind === "commented") return update.excerpt || null;
  if (update.kind === "stateChanged") return update.to ? `to ${update.to}` : null;
  return null;
}

// Each step counts in rounded units of the one before, so 59.6 minutes is an hour.
const STEPS: { per: number; under: number; unit: string }[] = [
  { per: 60, under: 60, unit: "m" },
  { per: 60, under: 24, unit: "h" },
  { per: 24, under: 7, unit: "d" },
  { per: 7, under: 5, unit: "w" },
];

export function ago(time: string, now: number = Date.now()): string {
  const then = new Date(time);
  const seconds = Math.max(0, Math.round((now - then.getTime()) / 1000));
  if (seconds < 60) return "just now";
  let amount = seconds;
  for (const step of STEPS) {
    amount = Math.round(amount / step.per);
    if (amount < step.under) return `${amount}${step.unit} ago`;
  }
  return then.toLocaleDateString(undefined, { month: "short", day: "numeric" });
}

interface OpenUpdates {
  panel: Panel;
  options: UpdatesOptions;
  markAll: HTMLButtonElement;
  unread: number;
}

let current: OpenUpdates | null = null;

export const isOpen = (): boolean => current !== null;

export function close(): void {
  current?.panel.close();
}

export function open(options: UpdatesOptions): void {
  if (current) return;
  const markAll = el("button", { type: "button", class: "button is-small updates-mark-all", text: "Mark all read", disabled: true });
  const panel = openPanel({
    title: "Updates",
    label: "Updates",
    modal: true,
    className: "updates-panel",
    actions: markAll,
    onClose: () => {
      if (current?.panel === panel) current = null;
    },
  });
  const state: OpenUpdates = { panel, options, markAll, unread: 0 };
  current = state;
  markAll.addEventListener("click", () => void markAllRead(state));
  void draw(state);
}

async function draw(state: OpenUpdates): Promise<void> {
  const { panel, options, markAll } = state;
  let inbox;
  try {
    inbox = await api.listUpdates(options.workspaceId, false);
  } catch {
    if (panel.isOpen) render(panel.body, el("p", { class: "panel-problem", text: "Updates aren’t available here." }));
    return;
  }
  state.unread = inbox.unread;
  options.onCountChanged(inbox.unread);
  if (!panel.isOpen) return;
  markAll.disabled = inbox.unread === 0;
  if (inbox.updates.length === 0) {
    render(panel.body, emptyState("Nothing new", "When somebody gives you work or replies to you, it turns up here.", { iconName: "bell", className: "updates-empty" }));
    return;
  }
  render(panel.body, el("ul", { class: "updates-list" }, inbox.updates.map((update) => el("li", {}, updateButton(state, update)))));
}

function updateButton(state: OpenUpdates, update: Notification): HTMLElement {
  const unread = !update.readAt;
  const words = detail(update);
  return el(
    "button",
    { type: "button", class: unread ? "update is-unread" : "update", dataUpdateId: update.id, onClick: () => void openUpdate(state, update) },
    el("span", { class: "update-dot", title: unread ? "Unread" : null }),
    el(
      "span",
      { class: "update-text" },
      el("span", { class: "update-line" }, `${sentence(update)} `, el("span", { class: "update-reference", text: update.issueReference }), " ", el("span", { class: "update-title", text: update.issueTitle })),
      words ? el("span", { class: "update-detail", text: words }) : null,
    ),
    el("time", { class: "update-time", dateTime: update.createdAt, text: ago(update.createdAt) }),
  );
}

async function openUpdate(state: OpenUpdates, update: Notification): Promise<void> {
  if (!update.readAt) {
    try {
      await api.markUpdateRead(update.id);
      state.unread = Math.max(0, state.unread - 1);
      state.options.onCountChanged(state.unread);
    } catch {
      // Still unread; the task opens all the same.
    }
  }
  state.panel.close();
  state.options.onOpenIssue(update.issueId);
}

async function markAllRead(state: OpenUpdates): Promise<void> {
  const { options, markAll } = state;
  markAll.disabled = true;
  try {
    const cleared = await api.markAllUpdatesRead(options.workspaceId);
    options.onToast(cleared === 0 ? "Nothing to clear." : `Cleared ${cleared}.`);
    options.onCountChanged(0);
  } catch (error) {
    options.onToast(toWenloError(error).message || "Those couldn't be cleared.");
    reportError("updates.markAllRead", error);
    markAll.disabled = false;
    return;
  }
  markAll.disabled = false;
  // The fresh list decides whether there is anything left to clear.
  await draw(state);
}
