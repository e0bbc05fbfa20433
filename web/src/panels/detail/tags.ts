// The task's tags: a click takes one off, Shift-click deletes it everywhere,
// a selection adds one the workspace has, and a chip makes a new one.
import { askConfirm, askText } from "../../components/ask";
import { safeColor } from "../../components/issue-card";
import { el, widthForWords } from "../../dom";
import { api, reportError } from "../../ipc";
import { get, patch, setLabelsFor, term } from "../../store";
import type { Label } from "../../types";
import { change, failed, type DetailContext } from "./context";
import { hash } from "./words";

async function setLabels(ctx: DetailContext, labelIds: string[]): Promise<void> {
  const issueId = ctx.detail.issue.id;
  try {
    await api.setIssueLabels(issueId, labelIds);
  } catch (error) {
    ctx.toast("Couldn't change tags.");
    reportError("detail.labels", error);
    return;
  }
  // The card's tint follows at once.
  setLabelsFor(issueId, labelIds);
  ctx.onChange();
  await ctx.reload();
}

async function deleteEverywhere(ctx: DetailContext, tag: Label): Promise<void> {
  const sure = await askConfirm(`Delete “${tag.name}”?`, {
    body: "It comes off every task that has it, not just this one.",
    confirm: "Delete it",
    danger: true,
  });
  if (!sure) return;
  await change(ctx, "detail.label.delete", "Couldn't delete that.", async () => {
    await api.deleteLabel(tag.id);
    // Off every card at once: a card draws only the tags the cache knows.
    patch({ labels: get().labels.filter((l) => l.id !== tag.id) });
  });
}

async function makeTag(ctx: DetailContext, current: string[]): Promise<void> {
  const word = term("label", { lower: true });
  const name = await askText(`New ${word}`, { placeholder: "Called what?", confirm: "Add it" });
  if (!name) return;
  const workspaceId = ctx.detail.issue.workspaceId ?? "";
  let made: Label;
  try {
    made = await api.createLabel(workspaceId, name, hash(name));
  } catch (error) {
    failed(ctx, "detail.label.create", error, "Couldn't make that.");
    return;
  }
  // The card draws its tags from the cache: the new one must be there first.
  patch({ labels: [...get().labels.filter((l) => l.id !== made.id), made] });
  await setLabels(ctx, [...current, made.id]);
}

export function tagList(ctx: DetailContext): HTMLElement {
  const { labels, allLabels } = ctx.detail;
  const current = labels.map((l) => l.id);
  const missing = allLabels.filter((l) => !current.includes(l.id));
  const word = term("label", { lower: true });
  const chip = (tag: Label) =>
    el("button", {
      type: "button",
      class: "chip detail-tag",
      style: `--chip-color: ${safeColor(tag.color)}`,
      title: "Click to take off this task · Shift-click to delete the tag everywhere",
      text: tag.name,
      onClick: (event: MouseEvent) =>
        void (event.shiftKey ? deleteEverywhere(ctx, tag) : setLabels(ctx, current.filter((id) => id !== tag.id))),
    });
  let adder: HTMLSelectElement | null = null;
  if (missing.length > 0) {
    adder = el(
      "select",
      { class: "detail-tag-add", "aria-label": `Add a ${word}`, style: widthForWords(`+ ${word}`), onChange: () => adder!.value && void setLabels(ctx, [...current, adder!.value]) },
      el("option", { value: "", text: `+ ${word}` }),
      missing.map((l) => el("option", { value: l.id, text: l.name })),
    );
  }
  return el(
    "div",
    { class: "detail-tags" },
    labels.map(chip),
    adder,
    el("button", {
      type: "button",
      class: "chip is-new detail-tag-new",
      title: `Make a new ${word} and put it on this`,
      text: `+ new ${word}`,
      onClick: () => void makeTag(ctx, current),
    }),
  );
}
