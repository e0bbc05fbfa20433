// Mounts the task panel's own-loading sections in a side panel of a booted
// page, against the host's real commands. The harness has its own answer
// cache, filled from `bootstrap` (the branch section reads the workspace and
// the team keys from it); toasts are kept in window.toasts.
import { el } from "../../../src/dom";
import { api } from "../../../src/ipc";
import { openPanel, type Panel } from "../../../src/panels/panel";
import { drawBranch, drawNotes, drawTime } from "../../../src/panels/detail/sections";
import * as store from "../../../src/store";
import type { Issue } from "../../../src/types";

type Kind = "time" | "notes" | "branch";

const toasts: string[] = [];
const toast = (text: string) => void toasts.push(text);
let panel: Panel | null = null;

function place(): HTMLElement {
  if (!panel?.isOpen) panel = openPanel({ title: "Task", className: "detail-panel" });
  const section = el("section");
  panel.body.append(section);
  return section;
}

const DRAWS: Record<Kind, (section: HTMLElement, task: Issue) => Promise<void>> = {
  time: (section, task) => drawTime(section, task.id, toast),
  notes: (section, task) => drawNotes(section, task.id, toast),
  branch: (section, task) => drawBranch(section, task, toast),
};

// Draws a section and waits for its answer. With `leave`, the section is
// taken off the page before the answer comes, as a panel redraw would.
async function mount(kind: Kind, task: Issue, { leave = false } = {}): Promise<{ onPage: boolean; drawn: number }> {
  const section = place();
  const drawing = DRAWS[kind](section, task);
  if (leave) section.remove();
  await drawing;
  return { onPage: section.isConnected, drawn: section.childElementCount };
}

async function prepare(): Promise<void> {
  store.hydrate(await api.bootstrap());
}

Object.assign(window, { sections: { mount, prepare, toasts } });
