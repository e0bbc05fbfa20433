// The filter bar: the search box, the priority chips, grouping, sorting and
// the clear button. Every edit goes through `setSpec`; what a clause matches
// is the command's business.
import { $, el, widthForWords } from "../dom";
import { icon } from "../icons";
import { defaultSpec, get, term } from "../store";
import type { Priority, ViewSpec } from "../types";
import { setSpec } from "./navigation";
import { priorityMenuButton } from "./priority-menu";
import { clearableCount, clearFilters, listValues, setText, textQuery, toggleValue } from "./view-query";

export const SEARCH_DEBOUNCE_MS = 160;

const PRIORITY_CHIPS: [string, Priority][] = [
  ["Urgent", "urgent"],
  ["Important", "high"],
  ["Normal", "medium"],
  ["Whenever", "low"],
  ["Not set", "none"],
];

const SORTS: [string, string][] = [
  ["My order", "manual"],
  ["Priority", "priority"],
  ["Due date", "dueDate"],
  ["Newest", "created"],
  ["Recently touched", "updated"],
  ["Name", "title"],
];

const groupings = (): [string, string][] => [
  [term("state"), "state"],
  [term("assignee"), "assignee"],
  ["Priority", "priority"],
  [term("label"), "label"],
  ["Due date", "dueDate"],
  ["Nothing", "none"],
];

const spec = (): ViewSpec => get().spec ?? { ...defaultSpec(), layout: get().layout };

function select(label: string, options: [string, string][], value: string, onChange: (value: string) => void): HTMLElement {
  const chosen = options.find(([, v]) => v === value)?.[0] ?? options[0]?.[0] ?? "";
  const box = el(
    "select",
    { class: "filter-select", "aria-label": label, style: widthForWords(chosen), onChange: (e: Event) => onChange((e.target as HTMLSelectElement).value) },
    options.map(([text, v]) => el("option", { value: v, selected: v === value, text })),
  );
  return el(
    "label",
    { class: "filter-field" },
    el("span", { class: "filter-field-label", text: label }),
    box,
    el("span", { class: "filter-select-chevron", html: icon("chevronDown", { size: 14 }) }),
  );
}

// The timer outlives the bar it was started in: a redraw while typing must
// not lose the keystrokes, so it reads whichever box is on screen when it fires.
export function createFilterBar(): () => HTMLElement {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const onInput = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      const box = $<HTMLInputElement>(".filter-search-input");
      if (box) setSpec(setText(spec(), box.value));
    }, SEARCH_DEBOUNCE_MS);
  };

  return () => {
    const current = spec();
    const priorities = listValues(current, "priority");
    const clearable = clearableCount(current);
    return el(
      "div",
      { class: "filter-bar", role: "toolbar", "aria-label": "Filters", hidden: get().layout === "insights" },
      el(
        "label",
        { class: "filter-search" },
        el("span", { class: "filter-search-icon", html: icon("search", { size: 16 }) }),
        el("input", {
          class: "filter-search-input",
          type: "search",
          "aria-label": "Search",
          placeholder: `Search ${term("issue", { plural: true, lower: true })}…`,
          value: textQuery(current),
          onInput,
        }),
      ),
      priorityMenuButton(
        PRIORITY_CHIPS.map(([label, value]) => ({
          label,
          value,
          pressed: priorities.includes(value),
          className: `priority-${value}`,
          toggle: () => setSpec(toggleValue(spec(), "priority", value)),
        })),
      ),
      el(
        "div",
        { class: "filter-chips", role: "group", "aria-label": "Priority" },
        PRIORITY_CHIPS.map(([label, value]) =>
          el("button", {
            type: "button",
            class: `filter-chip priority-${value}`,
            "aria-pressed": priorities.includes(value) ? "true" : "false",
            text: label,
            onClick: () => setSpec(toggleValue(spec(), "priority", value)),
          }),
        ),
      ),
      el("span", { class: "filter-spacer" }),
      // In the spacer's room, beside the selects: coming and going, it moves nothing else.
      clearable > 0
        ? el("button", {
            type: "button",
            class: "button is-quiet filter-clear",
            title: "Clear filters",
            text: `Clear ${clearable}`,
            onClick: () => setSpec(clearFilters(spec())),
          })
        : null,
      select("Group", groupings(), current.groupBy, (groupBy) => setSpec({ ...spec(), groupBy })),
      select("Sort", SORTS, current.sortBy, (sortBy) => setSpec({ ...spec(), sortBy })),
    );
  };
}

// Without this, every keystroke would replace the box it went into.
export function replaceKeepingCaret(current: Element | null, next: HTMLElement): void {
  const box = current?.querySelector<HTMLInputElement>(".filter-search-input");
  const focused = box !== null && box !== undefined && document.activeElement === box;
  const start = focused ? box.selectionStart : null;
  const end = focused ? box.selectionEnd : null;
  const typed = focused ? box.value : null;
  current?.replaceWith(next);
  if (!focused) return;
  const fresh = next.querySelector<HTMLInputElement>(".filter-search-input");
  if (!fresh) return;
  // Keystrokes the debounce has not applied yet stay in the box.
  if (typed !== null) fresh.value = typed;
  fresh.focus();
  if (start !== null) fresh.setSelectionRange(start, end ?? start);
}
