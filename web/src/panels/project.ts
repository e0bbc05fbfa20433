// A project's panel: its standing, putting it away or deleting it, its folder
// on this machine, its files and its checkpoints (milestones).
import { askConfirm } from "../components/ask";
import type { Toast } from "../components/toast";
import { dayFromField, dayMomentIso, daysBetween, parseMoment } from "../days";
import { el, render } from "../dom";
import { icon } from "../icons";
import { isWeb, reportError, toWenloError } from "../ipc";
import { layoutApi, type MilestoneSummary } from "../layout-calls";
import { userPermissions } from "../store";
import type { ProjectSummary } from "../types";
import { attachments, type AttachmentsSection } from "./detail/attachments";
import { trapTab } from "./focus-trap";
import { openPanel, type Panel } from "./panel";

export const PROJECT_STATUSES: [string, string][] = [
  ["backlog", "Someday"],
  ["planned", "Planned"],
  ["inProgress", "Under way"],
  ["paused", "Paused"],
  ["completed", "Finished"],
  ["canceled", "Dropped"],
];

// Days are counted between local midnights, like every other screen.
export function targetText(target: string | null | undefined, now: Date = new Date()): string {
  const date = parseMoment(target);
  if (!date) return "No date";
  const days = daysBetween(now, date);
  const words = date.toLocaleDateString(undefined, { month: "short", day: "numeric" });
  if (days === -1) return `${words} — a day late`;
  if (days < 0) return `${words} — ${-days} days late`;
  if (days === 0) return `${words} — today`;
  if (days === 1) return `${words} — tomorrow`;
  return words;
}

interface Options {
  onToast: Toast;
  onChanged(): void;
}

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

const messageOr = (error: unknown, fallback: string): string => toWenloError(error).message || fallback;

export function open(given: ProjectSummary, options: Options): void {
  if (isOpen()) return;
  document.querySelectorAll(".project-panel.is-closing, .panel-scrim.is-closing").forEach((n) => n.remove());
  const project: ProjectSummary = { ...given };
  let section: AttachmentsSection | null = null;
  const panel = openPanel({
    title: project.name,
    label: project.name,
    modal: true,
    className: "project-panel",
    onClose: () => {
      stopTrap();
      current = null;
    },
  });
  current = panel;
  const stopTrap = trapTab(panel.element);
  panel.element.addEventListener("paste", (event) => section?.onPaste(event));
  const merge = (answer: unknown) => {
    if (answer && typeof answer === "object") Object.assign(project, answer);
  };

  const message = el("p", { class: "project-message", role: "status" });
  const say = (text: string) => void (message.textContent = text);

  function standing(): HTMLElement {
    const select = el(
      "select",
      { class: "project-status", "aria-label": "Where it stands", disabled: !userPermissions().canWrite },
      PROJECT_STATUSES.map(([value, words]) => el("option", { value, selected: project.status === value }, words)),
    );
    select.addEventListener("change", async () => {
      try {
        merge(await layoutApi.setProjectStatus(project.id, select.value));
        options.onChanged();
      } catch (error) {
        say(messageOr(error, "Couldn't change that."));
        select.value = project.status ?? "";
        reportError("project.status", error);
      }
    });
    return el("label", { class: "project-field" }, el("span", { class: "project-field-label", text: "Standing" }), select);
  }

  function folderRow(folder: string | null): HTMLElement {
    const row = el("div", { class: "project-folder" });
    const draw = (path: string | null) => {
      const choose = el(
        "button",
        { type: "button", class: "button project-folder-choose", title: "Point this project at the folder its code is in" },
        path ? "Change" : "Choose a folder",
      );
      choose.addEventListener("click", async () => {
        choose.disabled = true;
        try {
          const picked = await layoutApi.pickRepository();
          if (picked) {
            await layoutApi.setProjectFolder(project.id, picked);
            draw(picked);
            options.onChanged();
            return;
          }
        } catch (error) {
          say(messageOr(error, "Couldn't read that folder."));
          reportError("project.folder", error);
        }
        choose.disabled = false;
      });
      const forget = path
        ? el("button", {
            type: "button",
            class: "icon-button project-folder-forget",
            title: "Forget this folder",
            "aria-label": "Forget this folder",
            html: icon("close", { size: 15 }),
            onClick: async () => {
              try {
                await layoutApi.setProjectFolder(project.id, null);
                draw(null);
                options.onChanged();
              } catch (error) {
                say(messageOr(error, "Couldn't forget that folder."));
                reportError("project.folder.clear", error);
              }
            },
          })
        : null;
      render(
        row,
        el("span", { class: "project-field-label", text: "Folder" }),
        path ? el("span", { class: "project-folder-path", title: path, text: path }) : el("span", { class: "project-folder-none", text: "Not pointed at a folder yet" }),
        choose,
        forget,
      );
    };
    draw(folder);
    return row;
  }

  function putAway(): HTMLElement {
    const away = Boolean(project.archivedAt);
    const button = el(
      "button",
      { type: "button", class: "button project-archive", title: away ? "Bring this project back into the active list." : "Hide this project from the sidebar. Its tasks are still here." },
      away ? "Put back" : "Put project away",
    );
    button.addEventListener("click", async () => {
      button.disabled = true;
      try {
        merge(await layoutApi.archiveProject(project.id, !away));
        options.onToast(project.archivedAt ? "Put away. Its tasks stay where they are." : "Back in the list.");
        options.onChanged();
      } catch (error) {
        say(messageOr(error, "Couldn't do that."));
        reportError("project.archive", error);
      }
      button.disabled = false;
      void drawBody();
    });
    return button;
  }

  function deleteButton(): HTMLElement {
    return el(
      "button",
      {
        type: "button",
        class: "button is-danger project-delete",
        title: "Remove this project. Its tasks stay, without a project.",
        onClick: async () => {
          const sure = await askConfirm(`Delete ${project.name}?`, {
            body: "Its tasks stay — they just will not be in a project any more. This cannot be undone.",
            confirm: "Delete it",
            danger: true,
          });
          if (!sure) return;
          try {
            await layoutApi.deleteProject(project.id);
            options.onToast(`${project.name} deleted. Its tasks are still here.`);
            options.onChanged();
            panel.close();
          } catch (error) {
            say(messageOr(error, "Couldn't delete that."));
            reportError("project.delete", error);
          }
        },
      },
      "Delete it",
    );
  }

  function milestoneRow(m: MilestoneSummary, manage: boolean): HTMLElement {
    const target = targetText(m.targetDate);
    const facts = m.rollup.total > 0 ? `${target} · ${m.rollup.done}/${m.rollup.total} done` : `${target} · nothing on it yet`;
    return el(
      "li",
      { class: "milestone-row" },
      el("div", { class: "milestone-text" }, el("span", { class: "milestone-name", text: m.name }), el("span", { class: "milestone-facts", text: facts })),
      el("button", {
        type: "button",
        class: "icon-button milestone-delete",
        title: "Delete this checkpoint",
        "aria-label": `Delete ${m.name}`,
        disabled: !manage,
        html: icon("trash", { size: 15 }),
        onClick: async () => {
          try {
            await layoutApi.deleteMilestone(m.id);
            options.onToast("Checkpoint deleted. The work under it stays.");
          } catch (error) {
            reportError("milestones.delete", error);
          }
          void drawBody();
        },
      }),
    );
  }

  function builder(): HTMLElement {
    const name = el("input", { type: "text", class: "milestone-name-input", placeholder: "Beta, launch, hand-off…", "aria-label": "Called" });
    const date = el("input", { type: "date", class: "milestone-date-input", "aria-label": "Target date" });
    const add = el("button", { type: "button", class: "button is-primary milestone-add" }, "Add it");
    add.addEventListener("click", async () => {
      const called = name.value.trim();
      if (!called) {
        say("A checkpoint needs a name.");
        return;
      }
      add.disabled = true;
      const day = dayFromField(date.value);
      try {
        // The middle of the day, so that the date does not slide to the day before elsewhere.
        await layoutApi.createMilestone(project.id, called, day ? dayMomentIso(day) : null);
        name.value = "";
        date.value = "";
      } catch (error) {
        say(messageOr(error, "That checkpoint could not be added."));
        reportError("milestones.create", error);
      }
      add.disabled = false;
      void drawBody();
    });
    return el(
      "div",
      { class: "milestone-builder" },
      el("h3", { class: "milestone-builder-title", text: "Add a checkpoint" }),
      el("label", { class: "project-field" }, el("span", { class: "project-field-label", text: "Called" }), name),
      el("label", { class: "project-field" }, el("span", { class: "project-field-label", text: "By" }), date),
      add,
    );
  }

  async function drawBody(): Promise<void> {
    let folder: string | null = null;
    try {
      folder = await layoutApi.projectFolder(project.id);
    } catch {
      folder = null;
    }
    let milestones: MilestoneSummary[];
    try {
      milestones = await layoutApi.listMilestones(project.id);
    } catch (error) {
      reportError("milestones.list", error);
      render(panel.body, el("p", { class: "project-unavailable", text: "Milestones aren’t available here." }));
      return;
    }
    if (!panel.isOpen) return;
    const { canManageProjects } = userPermissions();
    section = attachments("project", project.id, { toast: options.onToast });
    render(
      panel.body,
      el(
        "div",
        { class: "project-settings" },
        standing(),
        isWeb ? null : folderRow(folder),
        canManageProjects ? el("div", { class: "project-actions" }, putAway(), deleteButton()) : null,
        message,
      ),
      section.element,
      el("p", { class: "milestones-intro", text: `Checkpoints inside ${project.name}. Put a task on one from the task itself.` }),
      milestones.length > 0 ? el("ul", { class: "milestone-list" }, milestones.map((m) => milestoneRow(m, canManageProjects))) : el("p", { class: "milestones-empty", text: "No checkpoints yet." }),
      canManageProjects ? builder() : null,
    );
  }

  void drawBody();
}
