// Element helpers. Everything a user wrote goes in as text (the `text`
// attribute or a child that is not a node), never as markup: `html` is only
// for markup the code itself produced, such as icons.

export type Child = Node | string | number | null | undefined | false | Child[];
export type Attrs = Record<string, unknown>;

// dataIssueId -> data-issue-id; a page draws thousands of rows with the same few names.
const kebabs = new Map<string, string>();
function kebab(name: string): string {
  let found = kebabs.get(name);
  if (found === undefined) kebabs.set(name, (found = name.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase())));
  return found;
}

function setAttr(node: HTMLElement, key: string, value: unknown): void {
  if (value === null || value === undefined || value === false) return;
  if (key === "class") {
    node.className = String(value);
  } else if (key === "html") {
    node.innerHTML = String(value);
  } else if (key === "text") {
    node.textContent = String(value);
  } else if (key.length > 2 && key.startsWith("on") && typeof value === "function") {
    node.addEventListener(key.slice(2).toLowerCase(), value as EventListener);
  } else {
    const name = key.startsWith("data") || key === "role" ? kebab(key) : key;
    node.setAttribute(name, value === true ? "" : String(value));
  }
}

function append(node: Node, child: Child): void {
  if (child === null || child === undefined || child === false) return;
  if (Array.isArray(child)) {
    for (const c of child) append(node, c);
  } else {
    node.appendChild(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attrs: Attrs | null = null,
  ...children: Child[]
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (attrs) for (const [key, value] of Object.entries(attrs)) setAttr(node, key, value);
  append(node, children);
  return node;
}

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export const esc = (value: unknown): string => String(value ?? "").replace(/[&<>"']/g, (c) => ESCAPES[c] ?? c);

export function $<T extends Element = HTMLElement>(selector: string, root: ParentNode = document): T | null {
  return root.querySelector<T>(selector);
}

export function $$<T extends Element = HTMLElement>(selector: string, root: ParentNode = document): T[] {
  return Array.from(root.querySelectorAll<T>(selector));
}

// One listener on the container for every matching descendant, so that a
// redraw of the container's contents never strands handlers.
export function delegate<E extends Event = Event>(
  container: Element | Document,
  type: string,
  selector: string,
  handler: (event: E, match: HTMLElement) => void,
): () => void {
  const listener = (event: Event) => {
    const target = event.target;
    if (!(target instanceof Element)) return;
    const match = target.closest<HTMLElement>(selector);
    if (match && container.contains(match)) handler(event as E, match);
  };
  container.addEventListener(type, listener);
  return () => container.removeEventListener(type, listener);
}

export function render(container: Element, ...children: Child[]): void {
  const fragment = document.createDocumentFragment();
  append(fragment, children);
  container.replaceChildren(fragment);
}

// Remembers where the focus is; the answer puts it back there, or, when that
// element is gone, takes it off whatever is closing so keys reach the page.
export function rememberFocus(): () => void {
  const had = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  return () => {
    if (had?.isConnected && had !== document.body) had.focus();
    else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  };
}

// A select as wide as its chosen words (and the arrow beside them): sized for
// its longest choice it would take a row's room, at a fixed width cut words.
export const widthForWords = (words: string): string => `width: calc(${[...words].length}ch + 30px)`;
