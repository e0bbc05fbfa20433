// The tasks linked to this one, and linking another. A "blocked by" link is
// stored once, as "blocks" from the other task.
import { stateDot } from "../../components/issue-card";
import { el } from "../../dom";
import { icon } from "../../icons";
import { api } from "../../ipc";
import { allLiveIssues, reference, stateById, term } from "../../store";
import type { LinkKind, RelationView, TermKey } from "../../types";
import { change, section, selection, type DetailContext } from "./context";

export const RELATION_KINDS: { value: LinkKind; term: TermKey }[] = [
  { value: "blocks", term: "blocks" },
  { value: "blocked_by", term: "blockedBy" },
  { value: "relates", term: "relates" },
  { value: "duplicates", term: "duplicates" },
];

export function wording(relation: { kind: LinkKind; inbound: boolean }): string {
  if (relation.kind === "blocks") return term(relation.inbound ? "blockedBy" : "blocks");
  return term(relation.kind === "duplicates" ? "duplicates" : "relates");
}

// What link_issues is sent for a chosen kind: the direction it is stored in.
export function storedLink(self: string, other: string, kind: LinkKind): { from: string; to: string; kind: string } {
  return kind === "blocked_by" ? { from: other, to: self, kind: "blocks" } : { from: self, to: other, kind };
}

function relationRow(ctx: DetailContext, relation: RelationView): HTMLElement {
  const self = ctx.detail.issue.id;
  const other = relation.issue;
  const unlink = () => {
    const [from, to] = relation.inbound ? [other.id, self] : [self, other.id];
    void change(ctx, "detail.unlink", "Couldn't remove that link.", () => api.unlinkIssues(from, to, relation.kind));
  };
  return el(
    "div",
    { class: "detail-link-row" },
    el("span", { class: "detail-link-kind", text: wording(relation) }),
    el(
      "button",
      { type: "button", class: "detail-link-task", onClick: () => ctx.openIssue(other.id) },
      stateDot(stateById(other.stateId)),
      el("span", { class: "detail-link-ref", text: reference(other) }),
      el("span", { class: "detail-link-title", text: other.title }),
    ),
    el("button", { type: "button", class: "icon-button detail-unlink", title: "Unlink", "aria-label": "Unlink", html: icon("close", { size: 14 }), onClick: unlink }),
  );
}

function linker(ctx: DetailContext, links: HTMLElement): void {
  const self = ctx.detail.issue.id;
  const candidates = allLiveIssues().filter((i) => i.id !== self);
  if (candidates.length === 0) {
    ctx.toast("There is nothing else to link to yet.");
    return;
  }
  links.querySelector(".detail-linker")?.remove();
  const kind = selection("How they are linked", RELATION_KINDS.map((k) => ({ value: k.value, label: term(k.term) })), "blocks", () => undefined);
  const target = selection("Which task", candidates.map((i) => ({ value: i.id, label: `${reference(i)} ${i.title}` })), candidates[0]!.id, () => undefined);
  const button: HTMLButtonElement = el("button", {
    type: "button",
    class: "button is-primary detail-link-go",
    text: "Link",
    onClick: async () => {
      button.disabled = true;
      const link = storedLink(self, target.value, kind.value as LinkKind);
      const done = await change(ctx, "detail.link", "Couldn't link those.", () => api.linkIssues(link.from, link.to, link.kind));
      if (!done) button.disabled = false;
    },
  });
  links.append(el("div", { class: "detail-linker" }, kind, target, button));
  target.focus();
}

export function linksSection(ctx: DetailContext): HTMLElement {
  const { relations } = ctx.detail;
  const plus = el("button", { type: "button", class: "icon-button detail-add", title: "Link another task", "aria-label": "Link another task", html: icon("plus", { size: 15 }) });
  const links = section(
    "detail-links",
    [el("span", { text: "Linked" }), plus],
    relations.length > 0 ? relations.map((r) => relationRow(ctx, r)) : el("p", { class: "detail-empty", text: "Nothing linked to this yet." }),
  );
  plus.addEventListener("click", () => linker(ctx, links));
  return links;
}
