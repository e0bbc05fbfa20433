// The command palette: the window's actions and the team's tasks in one
// list, because going to a thing and doing a thing are the same intent. A
// deeper text search folds in matches from descriptions, comments and notes.
import { $$, el, rememberFocus, render } from "../dom";
import { icon } from "../icons";
import { openLayer } from "../layers";
import { leave } from "../motion";
import { issueById, issues, reference, stateById, term } from "../store";
import type { SearchHit } from "../types";

const LIMIT = 40;
const CLOSE_MS = 180;
const DEEP_MIN = 2;

export interface PaletteItem {
  group: string;
  label: string;
  icon?: string;
  hint?: string;
  id?: string;
  run(): void;
}

export interface PaletteOptions {
  commands: PaletteItem[];
  onOpenIssue(issueId: string): void;
  onDone?(): void;
  deepSearch?(query: string): Promise<SearchHit[]>;
}

// Higher is better; null is no match. Prefixes beat inner matches, which
// beat letters scattered in order; shorter labels win ties.
export function score(text: string, query: string): number | null {
  const label = text.toLowerCase();
  const q = query.toLowerCase();
  if (q === "") return 0;
  const len = label.length;
  if (label.startsWith(q)) return 1000 - len;
  const at = label.indexOf(q);
  if (at >= 0) return 500 - at - len / 20;
  let gaps = 0;
  let from = 0;
  for (const [i, c] of [...q].entries()) {
    const found = label.indexOf(c, from);
    if (found < 0) return null;
    if (i > 0) gaps += found - from;
    from = found + c.length;
  }
  return 200 - gaps - len / 20;
}

export function rank<T extends { label: string }>(items: readonly T[], query: string): T[] {
  if (query === "") return [...items];
  return items
    .map((item, index) => ({ item, index, score: score(item.label, query) }))
    .filter((s): s is { item: T; index: number; score: number } => s.score !== null)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((s) => s.item);
}

const HIT_ICONS: Record<string, string> = { comment: "user", project: "project", sticky: "sticky" };

interface Open {
  close(): void;
}

let current: Open | null = null;

export const paletteOpen = (): boolean => current !== null;

export function closePalette(): void {
  current?.close();
}

function issueItems(onOpenIssue: (id: string) => void): PaletteItem[] {
  const group = term("issue", { plural: true });
  return issues().map((issue) => ({
    group,
    label: `${reference(issue)}  ${issue.title}`,
    icon: "target",
    hint: stateById(issue.stateId)?.name ?? "",
    id: issue.id,
    run: () => onOpenIssue(issue.id),
  }));
}

export function openPalette(options: PaletteOptions): void {
  if (current) return;
  // A palette reopened while the last one fades would stack on it.
  for (const leftover of $$(".palette.is-closing, .palette-scrim.is-closing")) leftover.remove();

  const all = [...options.commands, ...issueItems(options.onOpenIssue)];
  let listed = all.slice(0, LIMIT);
  let selected = 0;
  let latest = "";
  let closed = false;
  const restoreFocus = rememberFocus();

  const input = el("input", {
    class: "palette-input",
    type: "text",
    placeholder: "Search or type a command…",
    "aria-label": "Search or type a command",
    autocomplete: "off",
    spellcheck: "false",
    role: "combobox",
    "aria-controls": "palette-list",
    "aria-expanded": "true",
  });
  const list = el("div", { class: "palette-list", id: "palette-list", role: "listbox" });

  const draw = () => {
    if (listed.length === 0) {
      render(list, el("p", { class: "palette-empty", text: "Nothing matches that." }));
      return;
    }
    let group: string | null = null;
    const nodes: HTMLElement[] = [];
    listed.forEach((item, index) => {
      if (item.group !== group) {
        group = item.group;
        nodes.push(el("div", { class: "palette-group", role: "presentation", text: item.group }));
      }
      nodes.push(
        el(
          "button",
          {
            type: "button",
            class: index === selected ? "palette-item is-selected" : "palette-item",
            role: "option",
            "aria-selected": index === selected ? "true" : "false",
            tabindex: -1,
            dataIndex: index,
            onClick: () => choose(item),
            onMousemove: () => select(index),
          },
          el("span", { class: "palette-item-icon", html: icon(item.icon ?? "chevron", { size: 16 }) }),
          el("span", { class: "palette-item-label", text: item.label }),
          item.hint ? el("span", { class: "palette-item-hint", text: item.hint }) : null,
        ),
      );
    });
    render(list, nodes);
    list.querySelector(".is-selected")?.scrollIntoView({ block: "nearest" });
  };

  // The mouse only moves the highlight, so mouse and arrows never fight.
  const select = (index: number) => {
    if (index === selected) return;
    selected = index;
    for (const node of $$<HTMLElement>(".palette-item", list)) {
      const on = Number(node.dataset.index) === index;
      node.classList.toggle("is-selected", on);
      node.setAttribute("aria-selected", on ? "true" : "false");
    }
    list.querySelector(".is-selected")?.scrollIntoView({ block: "nearest" });
  };

  const close = () => {
    if (closed) return;
    closed = true;
    if (current === self) current = null;
    release();
    leave(CLOSE_MS, scrim, panel);
    restoreFocus();
    options.onDone?.();
  };
  const choose = (item: PaletteItem) => {
    close();
    item.run();
  };

  const searchDeeper = async (query: string) => {
    latest = query;
    if (!options.deepSearch || query.length < DEEP_MIN) return;
    let hits: SearchHit[];
    try {
      hits = await options.deepSearch(query);
    } catch {
      return; // title matching alone stays on screen
    }
    // A slow answer for an earlier query never overwrites a later one.
    if (closed || query !== latest) return;
    const seen = new Set(listed.flatMap((item) => (item.id ? [item.id] : [])));
    const found: PaletteItem[] = [];
    for (const hit of hits ?? []) {
      if (seen.has(hit.id)) continue;
      seen.add(hit.id);
      const parent = hit.parentId ? issueById(hit.parentId) : null;
      found.push({
        group: "Found in text",
        // A comment is found in its task: the task names the hit, not the comment's author.
        label: parent ? `${reference(parent)}  ${parent.title}` : hit.title,
        icon: HIT_ICONS[hit.kind] ?? "target",
        hint: hit.snippet,
        id: hit.id,
        run: () => options.onOpenIssue(hit.parentId ?? hit.id),
      });
    }
    listed = [...listed, ...found].slice(0, LIMIT);
    draw();
  };

  input.addEventListener("input", () => {
    const query = input.value.trim();
    listed = rank(all, query).slice(0, LIMIT);
    selected = 0;
    draw();
    void searchDeeper(query);
  });
  input.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      select(Math.max(0, Math.min(listed.length - 1, selected + step)));
    } else if (event.key === "Enter") {
      event.preventDefault();
      const item = listed[selected];
      if (item) choose(item);
    }
  });

  const scrim = el("div", { class: "palette-scrim", onClick: close });
  const panel = el(
    "div",
    { class: "palette is-rising", role: "dialog", "aria-modal": "true", "aria-label": "Command palette" },
    el("div", { class: "palette-search" }, el("span", { class: "palette-search-icon", html: icon("search") }), input),
    list,
  );
  const self: Open = { close };
  // Escape reaches the palette through the stack of open layers.
  const release = openLayer(close);
  current = self;
  draw();
  document.body.append(scrim, panel);
  input.focus();
}
