// Which projects count towards a goal. The whole chosen set is handed over on
// every save, so the list on screen is exactly what is stored.
import { el } from "../dom";
import type { InitiativeSummary, ProjectSummary } from "../types";
import { openPanel, type Panel } from "./panel";

export function chosenText(count: number): string {
  if (count === 0) return "Nothing selected — this goal will roll up no work";
  return count === 1 ? "1 project" : `${count} projects`;
}

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

export function open(goal: InitiativeSummary, projects: ProjectSummary[], onSave: (projectIds: string[]) => Promise<void>): void {
  if (isOpen()) return;
  document.querySelectorAll(".goal-projects.is-closing, .panel-scrim.is-closing").forEach((n) => n.remove());
  const chosen = new Set(goal.projectIds);
  const summary = el("span", { class: "goal-projects-summary", text: chosenText(chosen.size) });
  const rows = projects.map((p) => {
    const box = el("input", { type: "checkbox", class: "goal-projects-box", checked: chosen.has(p.id), "aria-label": p.name });
    box.addEventListener("change", () => {
      if (box.checked) chosen.add(p.id);
      else chosen.delete(p.id);
      summary.textContent = chosenText(chosen.size);
    });
    return el(
      "label",
      { class: "goal-projects-row" },
      box,
      el("span", { class: "goal-projects-name", text: p.name }),
      el("span", { class: "goal-projects-rollup", text: p.rollup.total > 0 ? `${p.rollup.done}/${p.rollup.total}` : "—" }),
    );
  });
  const save = el("button", { type: "button", class: "button is-primary goal-projects-save" }, "Save");
  const panel = openPanel({
    title: goal.name,
    label: `Projects for ${goal.name}`,
    modal: true,
    className: "goal-projects",
    body: [el("div", { class: "goal-projects-list" }, rows), el("footer", { class: "goal-projects-footer" }, summary, save)],
    onClose: () => {
      current = null;
    },
  });
  current = panel;
  save.addEventListener("click", async () => {
    save.disabled = true;
    try {
      // Kept in the order of the list, whatever the order of the ticks.
      await onSave(projects.filter((p) => chosen.has(p.id)).map((p) => p.id));
    } finally {
      save.disabled = false;
      panel.close();
    }
  });
  requestAnimationFrame(() => panel.element.querySelector<HTMLElement>(".goal-projects-box")?.focus());
}
