// One toast for the whole window: a polite status region at the end of the
// body. A second toast replaces the first at once and gets its full time.

export type Toast = (message: string, durationMs?: number) => void;

export const TOAST_MS = 2400;

let region: HTMLElement | null = null;
let hideTimer: ReturnType<typeof setTimeout> | undefined;

export const toast: Toast = (message, durationMs = TOAST_MS) => {
  if (!region || !region.isConnected) {
    region = document.createElement("div");
    region.className = "toast";
    region.setAttribute("role", "status");
    region.setAttribute("aria-live", "polite");
    document.body.appendChild(region);
  }
  region.textContent = message;
  region.classList.add("is-visible");
  clearTimeout(hideTimer);
  const shown = region;
  hideTimer = setTimeout(() => shown.classList.remove("is-visible"), durationMs);
};
