// Notes-application files attached to a task. Only a file's path and title
// are stored; opening one hands it to whatever the system opens it with.
import { el, render } from "../../dom";
import { icon } from "../../icons";
import { api, isDesktop, reportError } from "../../ipc";
import type { NoteAttachment } from "../../types";
import { failureText, markSection, sectionHead, startDraw, type SectionToast } from "./section-frame";

export async function drawNotes(section: HTMLElement, issueId: string, toast: SectionToast): Promise<void> {
  markSection(section, "detail-notes");
  const current = startDraw(section);
  let notes: NoteAttachment[];
  try {
    notes = await api.listNotes(issueId);
  } catch {
    if (current()) section.remove();
    return;
  }
  if (!current()) return;
  // Outside the desktop there is no file picker, so nothing could be attached.
  if (notes.length === 0 && !isDesktop()) return section.remove();
  paint(section, issueId, notes, toast);
}

async function attach(section: HTMLElement, issueId: string, toast: SectionToast, button: HTMLButtonElement): Promise<void> {
  button.disabled = true;
  try {
    const path = await api.pickNote();
    if (path === null) {
      button.disabled = false;
      return;
    }
    await api.attachNote(issueId, path);
  } catch (error) {
    toast(failureText(error, "Couldn't attach that."));
    reportError("note.attach", error);
  }
  button.disabled = false;
  if (section.isConnected) await drawNotes(section, issueId, toast);
}

function paint(section: HTMLElement, issueId: string, notes: NoteAttachment[], toast: SectionToast): void {
  const add = el("button", {
    type: "button",
    class: "icon-button detail-add note-attach",
    title: "Attach a Pellam note",
    "aria-label": "Attach a Pellam note",
    html: icon("plus", { size: 15 }),
    onClick: () => void attach(section, issueId, toast, add),
  });
  const row = (note: NoteAttachment) =>
    el(
      "li",
      { class: "note-row" },
      el("button", {
        type: "button",
        class: "note-open",
        title: note.path,
        text: note.title,
        onClick: () => void api.openNote(note.path).catch((error) => reportError("note.open", error)),
      }),
      el("button", {
        type: "button",
        class: "icon-button note-detach",
        title: "Detach",
        "aria-label": `Detach ${note.title}`,
        html: icon("close", { size: 14 }),
        onClick: async () => {
          await api.detachNote(note.id).catch((error) => reportError("note.detach", error));
          if (section.isConnected) await drawNotes(section, issueId, toast);
        },
      }),
    );
  render(
    section,
    sectionHead("Notes", add),
    notes.length === 0 ? el("p", { class: "detail-empty", text: "No notes attached." }) : el("ul", { class: "note-list" }, notes.map(row)),
  );
}
