// The colour theme is one body class. The database holds the user's choice;
// local storage keeps a copy only so that the first frame is already right.

export const THEME_KEY = "wenlo.theme";
export const THEMES = ["system", "light", "dark", "paper"] as const;
export type Theme = (typeof THEMES)[number];

export const asTheme = (value: unknown): Theme => (THEMES.includes(value as Theme) ? (value as Theme) : "system");

// The classes a theme puts on the body, given whether the system prefers dark.
export function themeClasses(theme: Theme, prefersDark: boolean): { dark: boolean; paper: boolean } {
  return { dark: theme === "dark" || (theme === "system" && prefersDark), paper: theme === "paper" };
}

const darkQuery = (): MediaQueryList | null =>
  typeof matchMedia === "function" ? matchMedia("(prefers-color-scheme: dark)") : null;

export function paintTheme(body: HTMLElement, theme: Theme): void {
  const { dark, paper } = themeClasses(theme, darkQuery()?.matches ?? false);
  body.classList.toggle("theme-dark", dark);
  body.classList.toggle("theme-paper", paper);
}

export function storedTheme(): Theme {
  try {
    return asTheme(localStorage.getItem(THEME_KEY) ?? "system");
  } catch {
    return "light";
  }
}

export function rememberTheme(theme: Theme): void {
  try {
    localStorage.setItem(THEME_KEY, theme);
  } catch {
    // no storage: the next first frame is light, nothing else changes
  }
}

// Repaints when the system's preference changes while the theme follows it.
export function followSystemTheme(body: HTMLElement, current: () => Theme): () => void {
  const query = darkQuery();
  if (!query) return () => undefined;
  const onChange = () => paintTheme(body, current());
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

// The theme button's order; a theme outside it steps to "light".
const THEME_STEPS: Theme[] = ["light", "dark", "paper", "system"];

export function nextTheme(current: string): Theme {
  const at = THEME_STEPS.indexOf(current as Theme);
  return at < 0 ? "light" : THEME_STEPS[(at + 1) % THEME_STEPS.length]!;
}
