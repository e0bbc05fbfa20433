// Schedules that file a task from a template again and again: paused,
// resumed, deleted, and one added.
import type { Toast } from "../components/toast";
import { el, render } from "../dom";
import { icon } from "../icons";
import { api, reportError, toWenloError } from "../ipc";
import { layoutApi, type RecurrenceRecord } from "../layout-calls";
import { get } from "../store";
import type { Template } from "../types";
import { openPanel, type Panel } from "./panel";
import { cadenceText, intervalOf, nextText } from "./rule-words";

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

export function open({ onToast, onDone }: { onToast: Toast; onDone(): void }): void {
  if (isOpen()) return;
  const panel = openPanel({
    title: "Repeating work",
    label: "Repeating work",
    modal: true,
    className: "repeating-panel",
    onClose: () => {
      current = null;
      onDone();
    },
  });
  current = panel;

  const row = (schedule: RecurrenceRecord, templates: Template[]): HTMLElement => {
    const box = el("input", {
      type: "checkbox",
      class: "schedule-switch",
      checked: schedule.enabled,
      title: schedule.enabled ? "Pause" : "Resume",
      "aria-label": schedule.enabled ? "Pause this schedule" : "Resume this schedule",
    });
    box.addEventListener("change", async () => {
      try {
        await layoutApi.setRecurrenceEnabled(schedule.id, box.checked);
      } catch (error) {
        onToast(toWenloError(error).message || "That schedule couldn't be changed.");
        reportError("repeating.toggle", error);
      }
      void draw();
    });
    const cadence = cadenceText(schedule.cadence, schedule.interval);
    return el(
      "li",
      { class: schedule.enabled ? "schedule-row" : "schedule-row is-off" },
      box,
      el(
        "div",
        { class: "schedule-text" },
        el("span", { class: "schedule-name", text: templates.find((t) => t.id === schedule.templateId)?.name ?? "A template that has since gone" }),
        el("span", { class: "schedule-timing", text: schedule.enabled ? `${cadence} — next ${nextText(schedule.nextRunAt)}` : `${cadence} — paused` }),
      ),
      el("button", {
        type: "button",
        class: "icon-button schedule-delete",
        title: "Delete this schedule",
        "aria-label": "Delete this schedule",
        html: icon("trash", { size: 15 }),
        onClick: async () => {
          try {
            await layoutApi.deleteRecurrence(schedule.id);
            onToast("Schedule deleted. Tasks it already filed stay.");
          } catch (error) {
            reportError("repeating.delete", error);
          }
          void draw();
        },
      }),
    );
  };

  const builder = (templates: Template[]): HTMLElement => {
    const template = el("select", { class: "schedule-template", "aria-label": "Which template" }, templates.map((t) => el("option", { value: t.id }, t.name)));
    const count = el("input", { type: "number", class: "schedule-interval", min: 1, max: 52, value: "1", "aria-label": "How many" });
    const cadence = el(
      "select",
      { class: "schedule-cadence", "aria-label": "How often" },
      el("option", { value: "daily" }, "day"),
      el("option", { value: "weekly", selected: true }, "week"),
      el("option", { value: "monthly" }, "month"),
    );
    const add = el("button", { type: "button", class: "button is-primary schedule-add" }, "Add it");
    add.addEventListener("click", async () => {
      const { workspace, activeTeam } = get();
      if (!workspace || !activeTeam) return;
      add.disabled = true;
      try {
        await layoutApi.createRecurrence({ workspaceId: workspace.id, teamId: activeTeam, templateId: template.value, cadence: cadence.value, interval: intervalOf(count.value) });
        onToast("Added. The first one files on schedule.");
      } catch (error) {
        onToast(toWenloError(error).message || "That schedule could not be added.");
        reportError("repeating.create", error);
      }
      add.disabled = false;
      void draw();
    });
    return el(
      "div",
      { class: "schedule-builder" },
      el("h3", { class: "schedule-builder-title", text: "Add a schedule" }),
      el("label", { class: "project-field" }, el("span", { class: "project-field-label", text: "File" }), template),
      el("label", { class: "project-field" }, el("span", { class: "project-field-label", text: "Every" }), count, cadence),
      add,
    );
  };

  async function draw(): Promise<void> {
    const workspaceId = get().workspace?.id ?? "";
    let schedules: RecurrenceRecord[];
    let templates: Template[];
    try {
      [schedules, templates] = await Promise.all([layoutApi.listRecurrences(workspaceId), api.listTemplates(workspaceId)]);
    } catch (error) {
      reportError("repeating.list", error);
      render(panel.body, el("p", { class: "panel-note", text: "Repeating work isn’t available here." }));
      return;
    }
    if (!panel.isOpen) return;
    render(
      panel.body,
      el("p", { class: "panel-note", text: "A schedule files a task from a template. Save a task as a template first, then set how often it should come back." }),
      schedules.length > 0 ? el("ul", { class: "schedule-list" }, schedules.map((s) => row(s, templates))) : el("p", { class: "panel-note", text: "Nothing repeats yet." }),
      templates.length > 0
        ? builder(templates)
        : el("p", { class: "panel-note", text: "There are no templates yet. Open a task, then “Save as template” from the command palette." }),
    );
  }

  void draw();
}
