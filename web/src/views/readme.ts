// The readme layout: what one project is about. The folder's README (read
// only: a repository is never written), the readme kept in Wenlo (editable,
// synced), and where the board and the branches on this machine disagree.
import { emptyState } from "../components/empty-state";
import type { Toast } from "../components/toast";
import { el, render } from "../dom";
import { icon } from "../icons";
import { reportError, toWenloError } from "../ipc";
import { layoutApi } from "../layout-calls";
import { render as markdown } from "../markdown";
import { get, issueById, patch, reference } from "../store";
import type { ProjectSummary } from "../types";
import { replaceListeners } from "./layout-kit";

export interface ReadmeHandlers {
  onToast: Toast;
  onOpenIssue(issueId: string): void;
}

type Tab = "folder" | "code" | "wenlo";
const TABS: [Tab, string][] = [
  ["folder", "In the folder"],
  ["code", "Against the code"],
  ["wenlo", "In Wenlo"],
];

export const SAVE_AFTER_MS = 600;

// The tab last shown, so that a redraw does not throw the user back.
let remembered: Tab = "folder";

export function selectedProject(): ProjectSummary | null {
  const { spec, projects } = get();
  const first = spec?.filters.find((f) => f.field === "project");
  if (!first || !("in_" in first) || first.in_.length !== 1) return null;
  return projects.find((p) => p.id === first.in_[0]) ?? null;
}

export function sayFinding(finding: string, days: number | null | undefined, commits: number | null | undefined): string {
  if (finding === "nothingToShow") return `Marked as being worked on, with no branch on this machine. Nothing has changed here in ${days ?? 0} days.`;
  if (finding === "alreadyUnderway") {
    const n = commits ?? 0;
    return `The board says this has not started, but there is a branch with ${n === 1 ? "1 commit" : `${n} commits`} on it.`;
  }
  return "Marked as finished, but its branch never landed — it has not been pushed, or it is still ahead of its remote.";
}

// The text kept in Wenlo and its save: once 600 ms after the last key, at once
// on leaving the field or the view. A failed save keeps the words and says so,
// and is tried again on the next leave.
interface Editor {
  projectId: string;
  field: HTMLTextAreaElement | null;
  status: HTMLElement | null;
  timer: ReturnType<typeof setTimeout> | undefined;
  tried: string; // the last text saved or tried and saved
  failed: boolean;
  said: string; // the status, kept across redraws
}

const editors = new WeakMap<HTMLElement, Editor>();

function setStatus(editor: Editor, text: string): void {
  editor.said = text;
  if (editor.status) editor.status.textContent = text;
}

async function save(editor: Editor, toast: Toast): Promise<void> {
  clearTimeout(editor.timer);
  editor.timer = undefined;
  const text = editor.field?.value;
  if (text === undefined || (text === editor.tried && !editor.failed)) return;
  editor.tried = text;
  setStatus(editor, "Saving…");
  try {
    const answer = await layoutApi.setProjectDescription(editor.projectId, text);
    editor.failed = false;
    setStatus(editor, editor.field?.value === text ? "Saved" : "");
    const description = answer?.description ?? text;
    patch({ projects: get().projects.map((p) => (p.id === editor.projectId ? { ...p, description } : p)) });
  } catch (error) {
    editor.failed = true;
    setStatus(editor, "Not saved");
    const failure = toWenloError(error);
    toast(failure.message || "That didn't save.");
    reportError("readme.save", error);
  }
}

function unsaved(editor: Editor | undefined): boolean {
  if (!editor?.field) return false;
  return editor.failed || editor.timer !== undefined || editor.field.value !== editor.tried || document.activeElement === editor.field;
}

function wenloTab(body: HTMLElement, project: ProjectSummary, editor: Editor, toast: Toast): void {
  const status = el("span", { class: "readme-status", role: "status" });
  const field = el("textarea", {
    class: "readme-editor",
    spellcheck: "true",
    "aria-label": "Readme",
    placeholder: "What is this project, and what should someone know before working on it?",
  });
  field.value = editor.field && editor.projectId === project.id ? editor.field.value : (project.description ?? "");
  editor.field = field;
  editor.status = status;
  setStatus(editor, editor.failed ? "Not saved" : editor.said);
  field.addEventListener("input", () => {
    editor.failed = editor.failed && field.value === editor.tried;
    setStatus(editor, "");
    clearTimeout(editor.timer);
    editor.timer = setTimeout(() => void save(editor, toast), SAVE_AFTER_MS);
  });
  // Leaving the field also covers switching tabs before the timer fires.
  field.addEventListener("blur", () => void save(editor, toast));
  render(body, el("p", { class: "readme-source" }, el("span", { text: "Kept in Wenlo, and synced with the project" }), status), field);
}

// Asks for a tab's content while "waiting" shows; a failure is reported and
// its message shown; nothing when the tab was left meanwhile.
async function load<T>(body: HTMLElement, waiting: string | null, context: string, ask: () => Promise<T>, shown: () => boolean): Promise<T | null> {
  if (waiting) render(body, el("p", { class: "readme-wait", text: waiting }));
  try {
    const answer = await ask();
    return shown() ? answer : null;
  } catch (error) {
    if (!shown()) return null;
    reportError(context, error);
    render(body, el("p", { class: "readme-problem", text: toWenloError(error).message || "That folder couldn't be read." }));
    return null;
  }
}

async function folderTab(body: HTMLElement, folder: string, quiet: boolean, shown: () => boolean): Promise<void> {
  const answer = await load(body, quiet ? null : "Reading…", "readme.read", () => layoutApi.folderReadme(folder), shown);
  if (!answer) return;
  if (answer.problem) {
    // An unplugged drive is not a decision to unlink the project.
    render(body, el("p", { class: "readme-problem", text: answer.problem }), el("p", { class: "readme-hint", text: "The readme you wrote in Wenlo is still there, under \u201cIn Wenlo\u201d." }));
    return;
  }
  if (!answer.name) {
    render(
      body,
      el("p", { class: "readme-problem", text: "No readme in that folder." }),
      el("p", { class: "readme-hint", text: "Wenlo looks for README.md and a few spellings of it, in the top of the folder. Write one in Wenlo instead if you would rather." }),
    );
    return;
  }
  const doc = el("article", { class: "readme-document" }, markdown(answer.text ?? ""));
  render(body, el("p", { class: "readme-source" }, el("strong", { text: answer.name }), el("span", { class: "readme-path", title: folder, text: folder })), doc);
  if (!quiet) {
    doc.classList.add("is-entering");
    setTimeout(() => doc.classList.remove("is-entering"), 340);
  }
}

async function codeTab(body: HTMLElement, project: ProjectSummary, handlers: ReadmeHandlers, shown: () => boolean): Promise<void> {
  const ask = () => layoutApi.projectObservations(project.id, get().workspace?.id ?? "");
  const found = await load(body, "Looking…", "readme.observations", ask, shown);
  if (!found) return;
  if (found.length === 0) {
    render(
      body,
      el("p", { class: "readme-problem", text: "The board matches the code." }),
      el("p", { class: "readme-hint", text: "Nothing here is marked as being worked on with no branch to show for it, started without the board knowing, or finished without landing." }),
    );
    return;
  }
  render(
    body,
    el("p", { class: "readme-hint", text: "Things worth a look. Nothing here has been changed — these are only what the branches on this machine suggest." }),
    el(
      "ul",
      { class: "readme-findings" },
      found.map((o) => {
        const issue = issueById(o.issueId);
        return el(
          "li",
          { class: "readme-finding", dataFinding: o.finding },
          el("button", { type: "button", class: "readme-finding-task", title: "Open this task", onClick: () => handlers.onOpenIssue(o.issueId) }, issue ? [el("span", { class: "readme-finding-ref", text: reference(issue) }), " ", issue.title] : "A task"),
          el("span", { class: "readme-finding-text", text: sayFinding(o.finding, o.days, o.commits) }),
          o.branch ? el("code", { class: "readme-finding-branch", title: o.branch, text: o.branch }) : null,
        );
      }),
    ),
  );
}

let draws = 0;

export async function renderReadme(container: HTMLElement, handlers: ReadmeHandlers, quiet = false): Promise<void> {
  const project = selectedProject();
  const had = editors.get(container);
  // A refresh never replaces words being typed or not yet saved.
  if (quiet === false && had && project?.id === had.projectId && unsaved(had) && container.querySelector(".readme-editor") === had.field) return;
  if (!project) {
    replaceListeners(container, null);
    render(container, emptyState("Pick a project to see its readme.", "A readme belongs to a project, not to the whole board.", { iconName: "readme" }));
    return;
  }
  const draw = ++draws;
  const editor: Editor =
    had && had.projectId === project.id
      ? had
      : { projectId: project.id, field: null, status: null, timer: undefined, tried: project.description ?? "", failed: false, said: "" };
  editors.set(container, editor);
  let folder: string | null = null;
  try {
    folder = await layoutApi.projectFolder(project.id);
  } catch {
    folder = null;
  }
  if (draw !== draws) return;
  const tab: Tab = !folder && remembered !== "wenlo" ? "wenlo" : remembered;
  const shown = () => draw === draws && container.isConnected;
  const body = el("div", { class: "readme-body" });
  const tabs = TABS.filter(([key]) => folder || key === "wenlo").map(([key, label]) =>
    el("button", { type: "button", role: "tab", class: "readme-tab", dataTab: key, "aria-selected": String(key === tab), onClick: () => {
      remembered = key;
      void renderReadme(container, handlers);
    } }, label),
  );
  const again =
    folder && tab === "folder"
      ? el("button", { type: "button", class: "icon-button readme-again", title: "Read it again", "aria-label": "Read it again", html: icon("cycle", { size: 15 }), onClick: () => void renderReadme(container, handlers) })
      : null;
  // Leaving a half-typed field keeps its words: the blur saves them first.
  if (editor.field && document.activeElement === editor.field) editor.field.blur();
  replaceListeners(container, null);
  render(container, el("div", { class: "readme-view" }, el("div", { class: "readme-tabs", role: "tablist" }, tabs, again), body));
  // The folder belongs to another editor: coming back to the window reads it again.
  const onFocus = () => {
    if (remembered === "folder" && folder && shown()) void renderReadme(container, handlers, true);
  };
  window.addEventListener("focus", onFocus);
  replaceListeners(container, () => {
    window.removeEventListener("focus", onFocus);
    // Closing the view saves what is still unsaved.
    if (editor.field && (editor.failed || editor.timer !== undefined || editor.field.value !== editor.tried)) void save(editor, handlers.onToast);
  });
  if (tab === "wenlo") wenloTab(body, project, editor, handlers.onToast);
  else if (tab === "folder" && folder) await folderTab(body, folder, quiet, shown);
  else await codeTab(body, project, handlers, shown);
}
