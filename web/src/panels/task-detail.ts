// The task panel: everything about one task from one `issue_detail` answer,
// edited in place. It decides nothing: it sends a change and redraws from
// the answer, without taking the field being typed in or a click in flight.
import { landChanged, markSelected } from "../actions/tasks";
import { toast as showToast, type Toast } from "../components/toast";
import { $, $$, el } from "../dom";
import { icon } from "../icons";
import { api, reportError, type UpdateIssueArgs } from "../ipc";
import { openLayer } from "../layers";
import { play } from "../motion";
import { isDone, issueById } from "../store";
import type { Issue, IssueDetail } from "../types";
import { archivedNotice } from "./detail/archived";
import { attachments } from "./detail/attachments";
import { commentsSection, historySection } from "./detail/comments";
import { failed, section, type DetailContext } from "./detail/context";
import { descriptionField, sendWaiting, settled } from "./detail/descriptions";
import { fields, titleField } from "./detail/fields";
import { detailHeader } from "./detail/header";
import { keepPlace, sizeToText } from "./detail/keep-place";
import { linksSection } from "./detail/links";
import { dropDeferred, whenSafe } from "./detail/press-guard";
import { drawBranch, drawNotes, drawTime } from "./detail/sections";
import { subIssuesSection } from "./detail/subtasks";

export { describe, hash, relativeTime } from "./detail/words";

const CLOSE_MS = 200;
const ENTER_MS = 340;

// A press on these acts on the open task (or opens another), so it keeps the panel.
const KEEPS_PANEL = ".card, .issue-row, .ask, .ask-scrim, .palette, .palette-scrim, .scrim, .menu, .toast, [data-keeps-detail]";

export interface OpenOptions {
  container?: HTMLElement | null;
  onChange?: () => void;
  toast?: Toast;
}

interface Host {
  element: HTMLElement;
  issueId: string;
  drawn: boolean;
  // Takes off the listeners of the latest draw.
  unlisten: () => void;
  release: () => void;
}

let host: Host | null = null;
let onChange: () => void = () => undefined;
let toast: Toast = showToast;
let lastDrawn = "";

export const isOpen = (): boolean => host !== null;
export const isShowing = (issueId: string): boolean => host?.issueId === issueId;

const shows = (panel: HTMLElement, issueId: string): boolean => host?.element === panel && host.issueId === issueId;

function skeleton(): HTMLElement {
  return el("div", { class: "detail-skeleton", "aria-hidden": "true" }, [1, 2, 3].map(() => el("span", { class: "detail-bar" })));
}

function unmount(current: Host): void {
  current.unlisten();
  current.release();
}

export function close(): void {
  const current = host;
  if (!current) return;
  host = null;
  dropDeferred();
  // Words typed in the last moment are sent, not lost.
  void sendWaiting(toast);
  unmount(current);
  const hadFocus = current.element.contains(document.activeElement);
  current.element.classList.add("is-closing");
  setTimeout(() => current.element.remove(), CLOSE_MS);
  markSelected(null);
  if (hadFocus) $<HTMLElement>(`.card[data-issue-id="${CSS.escape(current.issueId)}"]`)?.focus({ preventScroll: true });
}

// Escape in a field only leaves the field (which saves it); Escape elsewhere closes.
function onEscape(): void {
  const current = host;
  if (!current) return;
  const active = document.activeElement;
  if (active instanceof HTMLElement && current.element.contains(active) && active.matches("textarea, input, select")) {
    active.blur();
    current.release = openLayer(onEscape, { modal: false });
    return;
  }
  close();
}

export function open(issueId: string, options: OpenOptions = {}): void {
  if (options.onChange) onChange = options.onChange;
  if (options.toast) toast = options.toast;
  const container = options.container ?? $<HTMLElement>(".view-body");
  if (!container) return;
  void sendWaiting(toast);
  if (host) {
    const previous = host;
    host = null;
    unmount(previous);
    previous.element.remove();
  }
  for (const leftover of $$(".detail-panel.is-closing")) leftover.remove();

  const element = el("section", { class: "side-panel detail-panel", role: "complementary", "aria-label": "Task details", tabindex: -1 }, skeleton());
  container.append(element);
  // Until the first draw, a press outside still closes the skeleton or the failure.
  host = { element, issueId, drawn: false, unlisten: listen(element, () => undefined), release: openLayer(onEscape, { modal: false }) };
  markSelected(issueId);
  api.issueDetail(issueId).then(
    (detail) => {
      if (shows(element, issueId)) draw(element, detail);
    },
    (error) => {
      if (!shows(element, issueId)) return;
      // The panel's own words, and always a way out.
      element.replaceChildren(
        el(
          "header",
          { class: "panel-header detail-header" },
          el("span", { class: "detail-spacer" }),
          el("button", { type: "button", class: "icon-button detail-close", title: "Close", "aria-label": "Close", html: icon("close"), onClick: close }),
        ),
        el(
          "div",
          { class: "detail-failed" },
          el("p", { class: "detail-failed-title", text: "Couldn't open that" }),
          el("p", { class: "detail-failed-why", text: "It may have been deleted, or the database is busy. Try again in a moment." }),
        ),
      );
      reportError("detail.open", error);
    },
  );
}

function redrawWhenSafe(panel: HTMLElement, detail: IssueDetail): void {
  whenSafe(() => {
    if (shows(panel, detail.issue.id)) draw(panel, detail);
  });
}

async function reload(panel: HTMLElement, issueId: string): Promise<boolean> {
  try {
    await settled(issueId);
    const detail = await api.issueDetail(issueId);
    redrawWhenSafe(panel, detail);
    return true;
  } catch (error) {
    reportError("detail.reload", error);
    return !shows(panel, issueId);
  }
}

// Fields a card shows that the panel sets to a plain value: the board shows
// the change at once, as a drag does, and the command's answer wins.
const SHOWN_AT_ONCE = ["title", "stateId", "priority", "assigneeId"] as const;

function shownAtOnce(before: Issue | null, changes: Omit<UpdateIssueArgs, "id">): Issue | null {
  if (!before || !Object.keys(changes).every((k) => (SHOWN_AT_ONCE as readonly string[]).includes(k))) return null;
  return { ...before, ...(changes as Partial<Issue>) };
}

async function patchIssue(panel: HTMLElement, issueId: string, changes: Omit<UpdateIssueArgs, "id">): Promise<void> {
  const before = issueById(issueId);
  const early = shownAtOnce(before, changes);
  if (early) landChanged(before, early, { rerun: false });
  try {
    // Whether the view runs again is judged against the task as it was stored.
    landChanged(before, await api.updateIssue({ id: issueId, ...changes }));
  } catch (error) {
    // Back as it was stored, on the board too.
    if (early && before) landChanged(early, before);
    failed({ toast }, "detail.patch", error, "That didn't save.");
    // The stored task is the authority: the field must not go on showing
    // what was never stored, and a panel that cannot read it closes.
    if (shows(panel, issueId) && !(await reload(panel, issueId))) close();
    return;
  }
  if (shows(panel, issueId)) await reload(panel, issueId);
}

function contextFor(panel: HTMLElement, detail: IssueDetail): DetailContext {
  const issueId = detail.issue.id;
  return {
    detail,
    toast: (text) => toast(text),
    onChange: () => onChange(),
    reload: async () => {
      if (shows(panel, issueId)) await reload(panel, issueId);
    },
    patchIssue: (changes) => patchIssue(panel, issueId, changes),
    openIssue: (id) => open(id),
    close,
  };
}

function listen(panel: HTMLElement, onPaste: (event: ClipboardEvent) => void): () => void {
  const outside = (event: PointerEvent) => {
    const target = event.target;
    if (!(target instanceof Element) || panel.contains(target) || target.closest(KEEPS_PANEL)) return;
    close();
  };
  document.addEventListener("pointerdown", outside, true);
  panel.addEventListener("paste", onPaste);
  return () => {
    document.removeEventListener("pointerdown", outside, true);
    panel.removeEventListener("paste", onPaste);
  };
}

function laterSection(className: string, fill: (section: HTMLElement) => void): HTMLElement {
  const node = section(className, null);
  fill(node);
  return node;
}

function draw(panel: HTMLElement, detail: IssueDetail): void {
  const current = host!;
  const { issue } = detail;
  const restorePlace = current.drawn ? keepPlace(panel) : null;
  const ctx = contextFor(panel, detail);
  const files = attachments("task", issue.id, { toast: ctx.toast });
  const title = titleField(ctx);
  const description = descriptionField(issue.id, issue.description ?? "", ctx.toast);
  const body = el(
    "div",
    { class: isDone(issue) ? "detail-body is-done" : "detail-body" },
    archivedNotice(ctx),
    title,
    fields(ctx),
    description,
    files.element,
    laterSection("detail-branch", (s) => drawBranch(s, issue, ctx.toast)),
    laterSection("detail-notes", (s) => drawNotes(s, issue.id, ctx.toast)),
    laterSection("detail-time", (s) => drawTime(s, issue.id, ctx.toast)),
    subIssuesSection(ctx),
    linksSection(ctx),
    commentsSection(ctx),
    historySection(ctx),
  );
  panel.replaceChildren(detailHeader(ctx), body);
  // Measured once in the document: a detached text area is 0 high.
  for (const area of [title, description]) sizeToText(area);
  void document.fonts?.ready.then(() => sizeToText(title));
  restorePlace?.();

  current.unlisten();
  current.unlisten = listen(panel, (event) => files.onPaste(event));
  if (!current.drawn) {
    current.drawn = true;
    play(panel, "is-entering", ENTER_MS);
  }
  lastDrawn = JSON.stringify(detail);
}

// After a change made elsewhere: an answer equal to what is drawn draws nothing.
export async function refresh(): Promise<void> {
  const current = host;
  if (!current) return;
  try {
    const detail = await api.issueDetail(current.issueId);
    if (host !== current) return;
    const text = JSON.stringify(detail);
    if (text === lastDrawn) return;
    redrawWhenSafe(current.element, detail);
  } catch (error) {
    reportError("detail.refresh", error);
  }
}
