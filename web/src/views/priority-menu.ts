// The priority chips in a menu, for a filter bar short of room: the same
// toggles under one button that says how many are pressed.
import { el } from "../dom";
import { icon } from "../icons";
import { openLayer } from "../layers";

export interface MenuChip {
  label: string;
  value: string;
  pressed: boolean;
  className: string;
  toggle(): void;
}

function openMenu(anchor: HTMLElement, chips: MenuChip[]): void {
  const box = anchor.getBoundingClientRect();
  const menu = el("div", {
    class: "menu filter-menu",
    role: "menu",
    "aria-label": "Priority",
    style: `top: ${Math.round(box.bottom + 4)}px; left: ${Math.round(box.left)}px`,
  });
  const close = () => {
    release();
    menu.remove();
    document.removeEventListener("pointerdown", outside, true);
  };
  const outside = (event: PointerEvent) => {
    if (!menu.contains(event.target as Node)) close();
  };
  const release = openLayer(close);
  for (const chip of chips) {
    menu.append(
      el("button", {
        type: "button",
        role: "menuitemcheckbox",
        class: `filter-chip ${chip.className}`,
        "aria-pressed": chip.pressed ? "true" : "false",
        "aria-checked": chip.pressed ? "true" : "false",
        text: chip.label,
        onClick: () => {
          close();
          chip.toggle();
        },
      }),
    );
  }
  document.body.append(menu);
  document.addEventListener("pointerdown", outside, true);
  menu.querySelector<HTMLElement>("button")?.focus();
}

export function priorityMenuButton(chips: MenuChip[]): HTMLElement {
  const pressed = chips.filter((c) => c.pressed).length;
  const button: HTMLElement = el(
    "button",
    {
      type: "button",
      class: pressed > 0 ? "filter-chip filter-priority-menu is-active" : "filter-chip filter-priority-menu",
      "aria-haspopup": "menu",
      onClick: () => openMenu(button, chips),
    },
    el("span", { text: pressed > 0 ? `Priority · ${pressed}` : "Priority" }),
    el("span", { html: icon("chevronDown", { size: 14 }) }),
  );
  return button;
}
