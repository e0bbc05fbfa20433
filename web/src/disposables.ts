// What a screen takes from the page (listeners, timers, subscriptions) is
// owned by one bag and given back at once when the screen closes, so that a
// panel opened a thousand times leaves nothing behind.

export type Dispose = () => void;

export interface Disposables {
  // Keeps a release for later; answers it, so that it can also be called early.
  add(release: Dispose): Dispose;
  listen<K extends keyof DocumentEventMap>(
    target: Document,
    type: K,
    handler: (event: DocumentEventMap[K]) => void,
    options?: boolean | AddEventListenerOptions,
  ): Dispose;
  listen(target: EventTarget, type: string, handler: (event: Event) => void, options?: boolean | AddEventListenerOptions): Dispose;
  timeout(fn: () => void, ms: number): Dispose;
  frame(fn: () => void): Dispose;
  // Releases everything, last taken first; later additions are released at once.
  dispose(): void;
  readonly disposed: boolean;
}

export function disposables(): Disposables {
  const held = new Set<Dispose>();
  let done = false;

  const add = (release: Dispose): Dispose => {
    if (done) {
      release();
      return () => undefined;
    }
    const once = () => {
      if (!held.delete(once)) return;
      release();
    };
    held.add(once);
    return once;
  };

  return {
    add,
    listen: (target: EventTarget, type: string, handler: (event: never) => void, options?: boolean | AddEventListenerOptions) => {
      const listener = handler as EventListener;
      target.addEventListener(type, listener, options);
      return add(() => target.removeEventListener(type, listener, options));
    },
    timeout: (fn, ms) => {
      let release: Dispose = () => undefined;
      const handle = setTimeout(() => {
        release();
        fn();
      }, ms);
      release = add(() => clearTimeout(handle));
      return release;
    },
    frame: (fn) => {
      let release: Dispose = () => undefined;
      const handle = requestAnimationFrame(() => {
        release();
        fn();
      });
      release = add(() => cancelAnimationFrame(handle));
      return release;
    },
    dispose: () => {
      if (done) return;
      done = true;
      for (const release of [...held].reverse()) release();
      held.clear();
    },
    get disposed() {
      return done;
    },
  };
}
