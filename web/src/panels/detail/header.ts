// The panel's header: the task's column and reference, then follow, copy a
// branch name, archive, delete (for those who may) and close.
import { canDelete } from "../../actions/tasks";
import { askConfirm } from "../../components/ask";
import { stateDot } from "../../components/issue-card";
import { el } from "../../dom";
import { icon } from "../../icons";
import { api, reportError, toWenloError } from "../../ipc";
import { reference, removeIssue, stateById } from "../../store";
import { failed, type DetailContext } from "./context";

function headerButton(name: string, label: string, onClick: (event: MouseEvent) => void, className = ""): HTMLButtonElement {
  return el("button", {
    type: "button",
    class: `icon-button detail-action${className ? ` ${className}` : ""}`,
    title: label,
    "aria-label": label,
    html: icon(name, { size: 17 }),
    onClick,
  });
}

function followLabel(following: boolean): string {
  return following ? "Stop following" : "Follow this";
}

function showFollowing(button: HTMLButtonElement, following: boolean): void {
  button.classList.toggle("is-active", following);
  button.setAttribute("aria-pressed", String(following));
  button.title = followLabel(following);
  button.setAttribute("aria-label", followLabel(following));
}

function followButton(ctx: DetailContext): HTMLButtonElement {
  const issueId = ctx.detail.issue.id;
  const button = headerButton("bell", followLabel(ctx.detail.following), async () => {
    const following = button.getAttribute("aria-pressed") !== "true";
    try {
      await api.setFollowing(issueId, following);
      showFollowing(button, following);
    } catch (error) {
      reportError("detail.follow", error);
    }
  });
  showFollowing(button, ctx.detail.following);
  return button;
}

async function copyBranchName(ctx: DetailContext): Promise<void> {
  let name: string;
  try {
    name = await api.branchName(ctx.detail.issue.id);
  } catch (error) {
    const problem = toWenloError(error);
    ctx.toast(problem.isUserError ? problem.message : "Couldn't work out a branch name.");
    reportError("detail.branch", error);
    return;
  }
  try {
    await navigator.clipboard.writeText(name);
    ctx.toast(name);
  } catch (error) {
    ctx.toast(`${name} — copy it by hand, the clipboard could not be reached.`);
    reportError("detail.branch.copy", error);
  }
}

async function deleteOpenIssue(ctx: DetailContext): Promise<void> {
  const { issue, subIssues } = ctx.detail;
  const ref = reference(issue);
  const sure = await askConfirm(`Delete ${ref}?`, {
    body:
      subIssues.length > 0
        ? "Its comments and history go with it. Its sub-tasks stay, on their own."
        : "Its comments and history go with it. This cannot be undone — archive it instead if you might want it back.",
    confirm: "Delete it",
    danger: true,
  });
  if (!sure) return;
  try {
    await api.deleteIssue(issue.id);
  } catch (error) {
    failed(ctx, "detail.delete", error, "Couldn't delete that.");
    return;
  }
  removeIssue(issue.id);
  ctx.close();
  ctx.onChange();
  ctx.toast(`${ref} deleted.`);
}

export function detailHeader(ctx: DetailContext): HTMLElement {
  const { issue } = ctx.detail;
  const archived = !!issue.archivedAt;
  const archiveLabel = archived ? "Put back" : "Archive";
  return el(
    "header",
    { class: "panel-header detail-header" },
    stateDot(stateById(issue.stateId)),
    el("span", { class: "detail-ref", text: reference(issue) }),
    el("span", { class: "detail-spacer" }),
    followButton(ctx),
    headerButton("graph", "Copy a branch name for this", () => void copyBranchName(ctx)),
    headerButton("archive", archiveLabel, () => void ctx.patchIssue({ archived: !archived })),
    canDelete(issue) ? headerButton("trash", "Delete this task", () => void deleteOpenIssue(ctx), "is-danger") : null,
    headerButton("close", "Close", () => ctx.close(), "detail-close"),
  );
}
