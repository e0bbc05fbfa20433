// The menu behind the cog and the switches it holds. Labels read the cache
// and the body at the moment the menu opens.
import type { AppContext } from "../app-context";
import { disposables } from "../disposables";
import { $$, el } from "../dom";
import { api, reportError, toWenloError } from "../ipc";
import { openLayer } from "../layers";
import { refreshPlanning } from "../planning";
import { get, patch, term } from "../store";
import { refreshView } from "../views/navigation";
import { toast } from "./toast";

const CLOSE_MS = 160;

// The top bar's chip follows a rename the workspaces panel reports.
export const renameWorkspaceChip = (name: string): void => $$(".topbar-workspace").forEach((c) => (c.textContent = name));

const isCompact = (): boolean => document.body.classList.contains("density-compact");

// Flips an on/off setting: the cache takes the new value once the database has it.
async function flipSetting(cacheKey: "autoPriority" | "autoTag" | "markAiComments" | "markAiOwner", key: string, context: string): Promise<boolean | null> {
  const on = !get()[cacheKey];
  try {
    await api.setSetting(key, on ? "on" : "off");
  } catch (error) {
    toast("Couldn't change that.");
    reportError(context, error);
    return null;
  }
  patch({ [cacheKey]: on });
  return on;
}

// Automatic priority or tags: the setting lives in the database because the
// classifier acts on it whichever way work is filed.
export async function toggleAutoSwitch(which: "priority" | "tag"): Promise<void> {
  const on = await flipSetting(which === "priority" ? "autoPriority" : "autoTag", which === "priority" ? "auto_priority" : "auto_tag", "settings.auto");
  if (on === null) return;
  const name = which === "priority" ? "Auto priority" : "Auto tag";
  toast(on ? `${name} on. New ${term("issue", { plural: true, lower: true })} get one from what they say.` : `${name} off.`);
}

const MARKER_WORDS = {
  comments: ["Comments say when an assistant wrote them.", "Comments no longer say who typed them."],
  owner: ["Work filed by an assistant is marked.", "Assistant-filed work is no longer marked."],
} as const;

export async function toggleMarker(which: "comments" | "owner"): Promise<void> {
  const on = await flipSetting(which === "comments" ? "markAiComments" : "markAiOwner", which === "comments" ? "mark_ai_comments" : "mark_ai_owner", "settings.mark");
  if (on === null) return;
  // The markers are drawn from the tasks' `via`.
  void refreshView();
  toast(MARKER_WORDS[which][on ? 0 : 1]);
}

export function toggleDensity(): void {
  const compact = document.body.classList.toggle("density-compact");
  api.setSetting("density", compact ? "compact" : "comfortable").catch(() => undefined);
  toast(compact ? "Compact rows" : "Roomier rows");
}

export async function switchVocabulary(): Promise<void> {
  const vocabulary = get().vocabulary === "plain" ? "standard" : "plain";
  try {
    const terms = await api.setVocabulary(vocabulary);
    patch({ vocabulary, terms: new Map(terms.map((t) => [t.key, t])) });
  } catch (error) {
    reportError("vocabulary.set", error);
    return;
  }
  await refreshView();
  toast(vocabulary === "plain" ? "Plain words" : "Standard words");
}

// After a panel that changed work: re-run the view, with the planning data when asked.
const rerun = (context: string, planning: boolean) => () =>
  Promise.all([refreshView(), planning ? refreshPlanning() : undefined]).then(
    () => undefined,
    (error) => reportError(context, toWenloError(error)),
  );

interface Entry {
  group: string;
  id: string;
  label: () => string;
  // Absent while the screen behind the entry is not part of this window.
  act?: () => unknown;
}

function entries(h: AppContext["panels"]): Entry[] {
  const { autoPriority, autoTag, markAiComments, markAiOwner, vocabulary, activeTeam } = get();
  return [
    { group: "Work", id: "repeating", label: () => "Repeating work", act: h.openRepeating && (() => h.openRepeating!().then(rerun("refresh after schedules", true))) },
    { group: "Work", id: "rules", label: () => "Rules", act: h.openRules && activeTeam ? () => h.openRules!(activeTeam).then(rerun("refresh after rules", false)) : undefined },
    { group: "Work", id: "auto-priority", label: () => (autoPriority ? "Turn auto priority off" : "Turn auto priority on"), act: () => toggleAutoSwitch("priority") },
    { group: "Work", id: "auto-tag", label: () => (autoTag ? "Turn auto tag off" : "Turn auto tag on"), act: () => toggleAutoSwitch("tag") },
    { group: "Work", id: "import", label: () => "Bring work in", act: h.openImport && (() => h.openImport!().then(rerun("refresh after import", true))) },
    { group: "Work", id: "mark-ai-comments", label: () => (markAiComments ? "Stop marking assistant comments" : "Mark assistant comments"), act: () => toggleMarker("comments") },
    { group: "Work", id: "mark-ai-owner", label: () => (markAiOwner ? "Stop marking assistant-filed work" : "Mark assistant-filed work"), act: () => toggleMarker("owner") },
    { group: "Code", id: "commits", label: () => "Commits", act: h.openCommits },
    { group: "Code", id: "assistant", label: () => "Connect an assistant", act: h.openAssistants },
    { group: "This app", id: "vocabulary", label: () => (vocabulary === "plain" ? "Use standard PM words" : "Use plain words"), act: switchVocabulary },
    { group: "This app", id: "density", label: () => (isCompact() ? "Roomier rows" : "Compact rows"), act: toggleDensity },
    { group: "This app", id: "workspaces", label: () => "Workspaces", act: h.openWorkspaces && (() => h.openWorkspaces!(renameWorkspaceChip)) },
    { group: "This app", id: "account", label: () => "Account and sync", act: h.openAccount && (() => h.openAccount!(rerun("refresh after sync", false))) },
  ];
}

let openMenu: { close(focusCog: boolean): void; cog: HTMLElement } | null = null;

export function toggleSettingsMenu(cog: HTMLElement, ctx: AppContext): void {
  if (openMenu) {
    openMenu.close(true);
    return;
  }
  const rows: HTMLElement[] = [];
  let group = "";
  for (const entry of entries(ctx.panels)) {
    if (!entry.act) continue;
    if (entry.group !== group) {
      group = entry.group;
      rows.push(el("div", { class: "menu-heading", role: "presentation", text: group }));
    }
    const act = entry.act;
    rows.push(
      el("button", {
        type: "button",
        class: "menu-item",
        role: "menuitem",
        dataEntry: entry.id,
        text: entry.label(),
        onClick: () => {
          close(false);
          void Promise.resolve(act()).catch((error) => reportError(`settings.${entry.id}`, error));
        },
      }),
    );
  }
  const menu = el("div", { class: "menu settings-menu is-blooming", role: "menu", "aria-label": "Settings" }, rows);
  const box = cog.getBoundingClientRect();
  menu.style.top = `${box.bottom + 8}px`;
  menu.style.right = `${Math.max(0, window.innerWidth - box.right)}px`;

  const onPointer = (event: PointerEvent) => {
    const target = event.target as Node;
    if (!menu.contains(target) && !cog.contains(target)) close(false);
  };
  // The menu's hold on the page (its layer, its outside press), let go at once on closing.
  const own = disposables();
  function close(focusCog: boolean): void {
    if (openMenu?.cog !== cog) return;
    openMenu = null;
    own.dispose();
    menu.classList.add("is-closing");
    setTimeout(() => menu.remove(), CLOSE_MS);
    cog.setAttribute("aria-expanded", "false");
    if (focusCog) cog.focus();
  }
  // Escape closes the top layer and gives the focus back to the cog.
  own.add(openLayer(() => close(true)));
  openMenu = { close, cog };
  own.listen(document, "pointerdown", onPointer, true);
  document.body.append(menu);
  cog.setAttribute("aria-expanded", "true");
  menu.querySelector<HTMLElement>(".menu-item")?.focus();
}
