// The task's git branch on this machine, found in its project's folder by
// the task's reference in the branch name. Anything missing on the way (no
// project, no folder, not a repository, no such branch) shows nothing.
import { el, render } from "../../dom";
import { api } from "../../ipc";
import { get, reference } from "../../store";
import type { BranchInfo, Issue } from "../../types";
import { markSection, sectionHead, startDraw, type SectionToast } from "./section-frame";
import { relativeTime } from "./words";

type Standing = { when: (branch: BranchInfo) => boolean; words: (branch: BranchInfo) => string };

// First match wins.
const STANDINGS: Standing[] = [
  { when: (b) => b.orphaned, words: () => "Its remote branch is gone — probably merged" },
  { when: (b) => !b.published, words: () => "Never pushed" },
  { when: (b) => b.ahead > 0 && b.behind > 0, words: (b) => `${b.ahead} to push, ${b.behind} to pull` },
  { when: (b) => b.ahead === 1, words: () => "1 commit not pushed" },
  { when: (b) => b.ahead > 1, words: (b) => `${b.ahead} commits not pushed` },
  { when: (b) => b.behind > 0, words: (b) => `${b.behind} behind` },
];

export function branchState(branch: BranchInfo): string {
  return STANDINGS.find((s) => s.when(branch))?.words(branch) ?? "Pushed and in step";
}

// Only behind reads as clear: nothing waits on this machine.
export function stateClass(branch: BranchInfo): string {
  if (branch.orphaned) return "is-gone";
  return !branch.published || branch.ahead > 0 ? "is-waiting" : "is-clear";
}

async function issueBranch(issue: Issue): Promise<BranchInfo | null> {
  if (!issue.projectId) return null;
  const folder = await api.projectFolder(issue.projectId).catch(() => null);
  if (!folder) return null;
  const links = await api.repositoryBranches(folder, get().workspace?.id ?? "").catch(() => null);
  const wanted = reference(issue).toUpperCase();
  return links?.find((link) => link.reference === wanted)?.branch ?? null;
}

// The toast is the sections' common hand; this one has nothing to tell.
export async function drawBranch(section: HTMLElement, issue: Issue, _toast: SectionToast): Promise<void> {
  markSection(section, "detail-branch");
  const current = startDraw(section);
  const branch = await issueBranch(issue);
  if (!current()) return;
  if (!branch) return section.remove();
  render(
    section,
    sectionHead("On this machine"),
    el(
      "div",
      { class: "branch-row" },
      el("code", { class: "branch-name", title: branch.name, text: branch.name }),
      el("span", { class: `chip branch-state ${stateClass(branch)}`, text: branchState(branch) }),
    ),
    el("p", { class: "branch-when", text: `Last commit ${relativeTime(branch.at)}` }),
  );
}
