// The sub-tasks with their progress; each opens in the panel.
import { stateDot } from "../../components/issue-card";
import { el } from "../../dom";
import { stateById, term } from "../../store";
import { section, type DetailContext } from "./context";

export const percentDone = (done: number, total: number): number => (total > 0 ? Math.round((done / total) * 100) : 0);

export function subIssuesSection(ctx: DetailContext): HTMLElement | null {
  const { subIssues, progress } = ctx.detail;
  if (subIssues.length === 0) return null;
  return section(
    "detail-subtasks",
    [el("span", { text: term("subIssue", { plural: true }) }), el("span", { class: "detail-count", text: `${progress.done}/${progress.total}` })],
    el("div", { class: "detail-progress" }, el("span", { class: "detail-progress-fill", style: `width: ${percentDone(progress.done, progress.total)}%` })),
    subIssues.map((sub) =>
      el(
        "button",
        { type: "button", class: "detail-subtask", onClick: () => ctx.openIssue(sub.id) },
        stateDot(stateById(sub.stateId)),
        el("span", { class: "detail-subtask-title", text: sub.title }),
      ),
    ),
  );
}
