// The board: one column per group of the view's answer, drawn as the command
// grouped and ordered it.
import { el, render } from "../dom";
import { stagger } from "../motion";
import { labelsOf, reference } from "../store";
import type { Issue, ViewGroup } from "../types";

function card(issue: Issue): HTMLElement {
  const tags = labelsOf(issue.id);
  return el(
    "article",
    { class: "card", dataIssueId: issue.id, tabindex: 0 },
    el("div", { class: "card-ref", text: reference(issue) }),
    el("div", { class: "card-title", text: issue.title }),
    tags.length > 0
      ? el(
          "div",
          { class: "card-tags" },
          tags.map((tag) => el("span", { class: "chip", style: `--chip-color: ${safeColor(tag.color)}`, text: tag.name })),
        )
      : null,
  );
}

// Colours come from the user's data; only plain colour notations reach a style.
const safeColor = (color: string): string => (/^#[0-9a-f]{3,8}$/i.test(color) ? color : "var(--text-faint)");

function column(group: ViewGroup): HTMLElement {
  return el(
    "section",
    { class: "board-column", dataGroupKey: group.key, dataKind: group.stateKind ?? null, style: `--column-color: ${safeColor(group.color)}` },
    el(
      "header",
      { class: "board-column-header" },
      el("span", { class: "board-column-dot" }),
      el("h2", { class: "board-column-title", text: group.label }),
      el("span", { class: "board-column-count", text: group.issues.length }),
    ),
    el("div", { class: "board-column-cards" }, group.issues.map(card)),
  );
}

export function drawBoard(container: HTMLElement, groups: ViewGroup[]): void {
  const board = el("div", { class: "board" }, groups.map(column));
  render(container, board);
  stagger(board);
}
