// One-shot animations. Durations match the style sheet's; the classes are
// removed again so that the same animation can play twice.

const pending = new WeakMap<Element, Map<string, ReturnType<typeof setTimeout>>>();

export function play(element: HTMLElement, className = "is-pulsing", durationMs = 820): void {
  let timers = pending.get(element);
  if (!timers) pending.set(element, (timers = new Map()));
  const running = timers.get(className);
  if (running !== undefined) {
    clearTimeout(running);
    element.classList.remove(className);
  }
  // Reading the layout forces a reflow; without it, removing and re-adding the
  // class in one frame would not restart the animation.
  void element.offsetWidth;
  element.classList.add(className);
  timers.set(
    className,
    setTimeout(() => {
      element.classList.remove(className);
      timers.delete(className);
    }, durationMs),
  );
}

export const drop = (element: HTMLElement): void => play(element, "is-dropping", 360);
export const pulse = (element: HTMLElement): void => play(element, "is-pulsing", 820);
export const nudge = (element: HTMLElement): void => play(element, "is-attention", 420);

// Past a screenful, staggering is only latency: later children appear at once.
export function stagger(container: Element, className = "is-entering", limit = 24): void {
  Array.from(container.children)
    .slice(0, limit)
    .forEach((child, index) => {
      const node = child as HTMLElement;
      node.style.setProperty("--stagger-index", String(index));
      node.classList.add(className, "is-staggered");
      node.addEventListener(
        "animationend",
        () => {
          node.classList.remove(className, "is-staggered");
          node.style.removeProperty("--stagger-index");
        },
        { once: true },
      );
    });
}

export const prefersReducedMotion = (): boolean =>
  typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

interface ViewTransitionLike {
  updateCallbackDone: Promise<void>;
  finished: Promise<void>;
}
type ViewTransitionDocument = Document & { startViewTransition?: (update: () => void | Promise<void>) => ViewTransitionLike };

export async function transition(update: () => void | Promise<void>): Promise<void> {
  const doc = document as ViewTransitionDocument;
  if (typeof doc.startViewTransition !== "function" || prefersReducedMotion()) {
    await update();
    return;
  }
  const running = doc.startViewTransition(update);
  // A failing update fails the caller; a skipped animation does not.
  await running.updateCallbackDone;
  await running.finished.catch(() => undefined);
}

// Marks what is closing (it takes no pointer input and plays its way out)
// and removes it once the animation is over.
export function leave(durationMs: number, ...elements: HTMLElement[]): void {
  for (const element of elements) element.classList.add("is-closing");
  setTimeout(() => {
    for (const element of elements) element.remove();
  }, durationMs);
}
