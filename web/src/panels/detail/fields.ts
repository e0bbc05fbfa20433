// The title and the field rows: column, priority, owner, tags, project,
// cycle, milestone and due date. Each saves when left or chosen.
import { avatar, filedByAssistant, formatDate, priorityLabel, priorityMark } from "../../components/issue-card";
import { el, type Child } from "../../dom";
import { api, reportError } from "../../ipc";
import { landChanged } from "../../actions/tasks";
import { get, issueById, term } from "../../store";
import type { Cycle, Issue, Priority } from "../../types";
import { change, failed, selection, type Choice, type DetailContext } from "./context";
import { keep, sizeToText } from "./keep-place";
import { tagList } from "./tags";

const PRIORITIES: Priority[] = ["urgent", "high", "medium", "low", "none"];

export function titleField(ctx: DetailContext): HTMLTextAreaElement {
  const old = ctx.detail.issue.title;
  const field = el("textarea", { class: "detail-title", rows: 1, "aria-label": "Title" });
  field.value = old;
  keep(field, "title");
  field.addEventListener("input", () => sizeToText(field));
  field.addEventListener("blur", () => {
    if (!field.isConnected) return;
    const title = field.value.trim();
    if (!title) {
      field.value = old;
      sizeToText(field);
      ctx.toast("A task needs a title.");
    } else if (title !== old) {
      void ctx.patchIssue({ title });
    }
  });
  return field;
}

const row = (field: string, label: string, ...control: Child[]): HTMLElement =>
  el("div", { class: "detail-field", dataField: field }, el("span", { class: "detail-label", text: label }), el("div", { class: "detail-control" }, control));

function owner(ctx: DetailContext, issue: Issue): HTMLElement[] {
  const owned = !!issue.assigneeId;
  return [
    avatar(issue.assigneeId, { size: "small", byAssistant: owned && filedByAssistant(issue) }),
    el("button", {
      type: "button",
      class: "detail-link-button",
      text: owned ? "Unassign" : "Assign to me",
      onClick: () => void ctx.patchIssue({ assigneeId: owned ? null : (get().currentUserId ?? null) }),
    }),
  ];
}

const none = (key: "project" | "cycle" | "milestone"): Choice => ({ value: "", label: `No ${term(key, { lower: true })}` });

function project(ctx: DetailContext, issue: Issue): HTMLSelectElement {
  const choices = [none("project"), ...get().projects.map((p) => ({ value: p.id, label: p.name }))];
  return selection(term("project"), choices, issue.projectId ?? "", (value) =>
    void change(ctx, "detail.project", "Couldn't move that.", async () => landChanged(issueById(issue.id), await api.setIssueProject(issue.id, value || null))),
  );
}

const cycleName = (cycle: Cycle): string => cycle.name || `${term("cycle")} ${cycle.number}`;

// Completed cycles are not offered, except the one the task is in.
export function cycleChoices(cycles: readonly Cycle[], current: string | null | undefined): Cycle[] {
  return cycles.filter((c) => !c.completedAt || c.id === current);
}

function cycle(ctx: DetailContext, issue: Issue): HTMLSelectElement {
  const choices = [none("cycle"), ...cycleChoices(get().cycles, issue.cycleId).map((c) => ({ value: c.id, label: cycleName(c) }))];
  return selection(term("cycle"), choices, issue.cycleId ?? "", async (value) => {
    try {
      landChanged(issueById(issue.id), await api.setIssueCycle(issue.id, value || null));
      ctx.onChange();
    } catch (error) {
      failedChoice(ctx, "detail.cycle", error);
    }
  });
}

function failedChoice(ctx: DetailContext, context: string, error: unknown): void {
  // Same sentence as the project's: the task did not move.
  failed(ctx, context, error, "Couldn't move that.");
}

function milestone(ctx: DetailContext, issue: Issue, projectId: string): HTMLSelectElement {
  const select = selection(term("milestone"), [none("milestone")], "", async (value) => {
    try {
      await api.setIssueMilestone(issue.id, value || null);
      ctx.onChange();
    } catch (error) {
      failedChoice(ctx, "detail.milestone", error);
    }
  });
  api.listMilestones(projectId).then(
    (milestones) => {
      select.append(...milestones.map((m) => el("option", { value: m.id, text: m.name })));
      select.value = issue.milestoneId ?? "";
    },
    (error) => reportError("detail.milestones", error),
  );
  return select;
}

export function fields(ctx: DetailContext): HTMLElement {
  const { issue } = ctx.detail;
  const states = get().states.map((s) => ({ value: s.id, label: s.name }));
  return el(
    "div",
    { class: "detail-fields" },
    row("state", term("state"), selection(term("state"), states, issue.stateId, (stateId) => void ctx.patchIssue({ stateId }))),
    row(
      "priority",
      "Priority",
      priorityMark(issue.priority),
      selection(
        "Priority",
        PRIORITIES.map((p) => ({ value: p, label: priorityLabel(p) })),
        issue.priority,
        (priority) => void ctx.patchIssue({ priority }),
      ),
    ),
    row("assignee", term("assignee"), ...owner(ctx, issue)),
    row("labels", term("label", { plural: true }), tagList(ctx)),
    row("project", term("project"), project(ctx, issue)),
    row("cycle", term("cycle"), cycle(ctx, issue)),
    issue.projectId ? row("milestone", term("milestone"), milestone(ctx, issue, issue.projectId)) : null,
    issue.dueDate ? row("dueDate", term("dueDate"), el("span", { class: "detail-due", text: formatDate(issue.dueDate) })) : null,
  );
}
