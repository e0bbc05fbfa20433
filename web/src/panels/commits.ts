// What has been done about the work: the commits of a repository on this
// machine whose subjects mention a task, grouped by task. Read-only, offline.
import type { Toast } from "../components/toast";
import { el, render } from "../dom";
import { api, isDesktop, reportError, toWenloError } from "../ipc";
import { layoutApi } from "../layout-calls";
import { get } from "../store";
import { byIssue, folderName } from "./commit-words";
import { openPanel, type Panel } from "./panel";

const SETTING = "git.repository";
const LIMIT = 300;

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

// The folder of the one project the view is narrowed to, else the workspace's.
async function folderToRead(): Promise<string | null> {
  const clause = get().spec?.filters.find((f) => f.field === "project");
  const only = clause && "in_" in clause && clause.in_.length === 1 ? clause.in_[0] : null;
  if (only) {
    const folder = await layoutApi.projectFolder(only).catch(() => null);
    if (folder) return folder;
  }
  try {
    return await api.getSetting(SETTING);
  } catch (error) {
    reportError("commits.setting", error);
    return null;
  }
}

export function open({ onToast }: { onToast: Toast }): void {
  if (isOpen()) return;
  const panel = openPanel({ title: "Commits", label: "Commits", modal: true, className: "commits-panel", onClose: () => void (current = null) });
  current = panel;

  const choose = (label: string) =>
    el("button", {
      type: "button",
      class: "button commits-choose",
      onClick: async () => {
        try {
          const picked = await layoutApi.pickRepository();
          if (!picked) return;
          await api.setSetting(SETTING, picked);
        } catch (error) {
          onToast(toWenloError(error).message || "Couldn't open that.");
          reportError("commits.pick", error);
        }
        void draw();
      },
    }, label);

  async function draw(): Promise<void> {
    if (!isDesktop()) {
      render(panel.body, el("p", { class: "commits-note", text: "Reading a repository needs the desktop app — a browser tab has no folders." }));
      return;
    }
    const folder = await folderToRead();
    if (!panel.isOpen) return;
    if (!folder) {
      render(
        panel.body,
        el("p", { class: "commits-note", text: "Point Wenlo at a repository and it will show the commits that mention your tasks. Nothing is sent anywhere, and nothing is written to the repository." }),
        choose("Choose a folder"),
      );
      return;
    }
    const reading = el("p", { class: "commits-folder", title: folder, text: `Reading ${folderName(folder)}` });
    render(panel.body, reading, el("p", { class: "commits-wait", text: "Looking…" }));
    let found;
    try {
      found = await layoutApi.repositoryCommits(folder, get().workspace?.id ?? "", LIMIT);
    } catch (error) {
      if (!panel.isOpen) return;
      render(panel.body, reading, el("p", { class: "commits-problem", text: toWenloError(error).message || "Couldn't read that folder." }), choose("Choose a different folder"));
      return;
    }
    if (!panel.isOpen) return;
    const groups = [...byIssue(found)];
    render(
      panel.body,
      reading,
      groups.length === 0
        ? el("p", { class: "commits-note", text: "No commits here mention a task yet. Put a reference like PRD-12 in a commit subject and it will show up." })
        : el(
            "div",
            { class: "commits-groups" },
            groups.map(([reference, commits]) =>
              el(
                "section",
                { class: "commits-group", dataReference: reference },
                el("h3", { class: "commits-reference", text: reference }),
                el(
                  "ul",
                  { class: "commits-list" },
                  commits.map((c) =>
                    el(
                      "li",
                      { class: "commits-line" },
                      el("code", { class: "commits-hash", title: c.hash, text: c.hash.slice(0, 7) }),
                      el("span", { class: "commits-subject", text: c.subject }),
                      el("span", { class: "commits-author", text: c.author }),
                    ),
                  ),
                ),
              ),
            ),
          ),
      choose("Choose a different folder"),
    );
  }

  void draw();
}
