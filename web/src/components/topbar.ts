// The top bar: sidebar toggle, brand and workspace chip, the search button,
// who is here, updates, the theme button and the settings menu. It is built
// once; only the badge and the faces are redrawn in place.
import type { AppContext } from "../app-context";
import { el } from "../dom";
import { icon } from "../icons";
import { api, reportError } from "../ipc";
import { nudge } from "../motion";
import { get, patch } from "../store";
import { nextTheme, paintTheme, rememberTheme, type Theme } from "../theme";
import type { Presence } from "../types";
import { drawPresence } from "./presence";
import { toggleSettingsMenu } from "./settings-menu";
import { toast } from "./toast";

export const unreadText = (count: number): string => (count > 99 ? "99+" : String(count));

// The platform text is the one `bootstrap` answered ("platform-mac", "platform-linux").
export const modifierText = (platform: string): string => (/mac/i.test(platform) ? "⌘" : "Ctrl ");

// The database is the authority; local storage only paints the next first frame.
export async function setTheme(theme: Theme): Promise<void> {
  patch({ theme });
  paintTheme(document.body, theme);
  rememberTheme(theme);
  try {
    await api.setSetting("theme", theme);
  } catch (error) {
    reportError("theme.save", error);
  }
}

export function cycleTheme(): Promise<void> {
  const theme = nextTheme(get().theme);
  toast(`Theme: ${theme}`);
  return setTheme(theme);
}

export const toggleSidebar = (): void => void document.body.classList.toggle("sidebar-collapsed");

export interface Topbar {
  element: HTMLElement;
  setUnread(count: number): void;
  setPresence(roster: Presence[]): void;
  presenceIsEmpty(): boolean;
  refreshUnread(): Promise<void>;
}

export function buildTopbar(ctx: AppContext): Topbar {
  let unread = 0;
  let roster: Presence[] = [];
  const badge = el("span", { class: "topbar-badge", hidden: true });
  const bell = el(
    "button",
    {
      type: "button",
      class: "icon-button topbar-updates",
      title: "Updates",
      "aria-label": "Updates",
      onClick: () => ctx.openUpdates(setUnread),
    },
    el("span", { html: icon("bell") }),
    badge,
  );
  const presence = el("div", { class: "topbar-presence" });
  const chip = el("button", {
    type: "button",
    class: "topbar-workspace",
    title: "Switch workspace",
    text: get().workspace?.name || "Workspace",
    onClick: () => ctx.panels.openWorkspaces?.((name) => (chip.textContent = name)),
  });
  const cog: HTMLButtonElement = el("button", {
    type: "button",
    class: "icon-button topbar-settings",
    title: "Settings",
    "aria-label": "Settings",
    "aria-haspopup": "menu",
    html: icon("settings"),
    onClick: () => toggleSettingsMenu(cog, ctx),
  });

  function setUnread(count: number): void {
    const grew = count > unread;
    unread = count;
    badge.hidden = count <= 0;
    badge.textContent = count > 0 ? unreadText(count) : "";
    bell.classList.toggle("has-unread", count > 0);
    if (grew) nudge(bell);
  }

  const element = el(
    "header",
    { class: "topbar", dataDragRegion: true },
    el("button", {
      type: "button",
      class: "icon-button topbar-toggle",
      title: "Toggle sidebar",
      "aria-label": "Toggle sidebar",
      html: icon("sidebar"),
      onClick: toggleSidebar,
    }),
    el(
      "div",
      { class: "topbar-brand", dataDragRegion: true },
      el("img", { class: "topbar-mark", src: "/icons/128x128.png", width: 26, height: 26, alt: "" }),
      el("span", { class: "topbar-word", dataDragRegion: true, text: "Wenlo" }),
      chip,
    ),
    el("span", { class: "topbar-spacer", dataDragRegion: true }),
    el(
      "button",
      { type: "button", class: "topbar-search", title: "Search or run a command", onClick: () => ctx.openPalette() },
      el("span", { html: icon("search", { size: 16 }) }),
      el("span", { class: "topbar-search-text", text: "Search or type a command" }),
      el("kbd", { class: "topbar-search-key", text: `${modifierText(get().platform ?? "")}K` }),
    ),
    el("span", { class: "topbar-spacer", dataDragRegion: true }),
    presence,
    bell,
    el("button", {
      type: "button",
      class: "icon-button topbar-theme",
      title: "Change theme",
      "aria-label": "Change theme",
      html: icon("sun"),
      onClick: () => void cycleTheme(),
    }),
    cog,
  );

  return {
    element,
    setUnread,
    setPresence: (next) => {
      roster = next;
      drawPresence(presence, roster, get().currentUserId);
    },
    presenceIsEmpty: () => roster.length === 0,
    refreshUnread: async () => {
      const workspace = get().workspace;
      if (!workspace) return;
      try {
        setUnread(await api.unreadUpdates(workspace.id));
      } catch (error) {
        reportError("updates.count", error);
      }
    },
  };
}
