// A small markdown subset for READMEs. It builds document nodes and never
// markup from the text: a README may hold a script tag or an image with an
// error handler, and nothing in it may run or reach the network.

export type Block =
  | { kind: "code"; language: string; text: string }
  | { kind: "rule" }
  | { kind: "heading"; level: number; text: string }
  | { kind: "quote"; blocks: Block[] }
  | { kind: "list"; ordered: boolean; items: string[] }
  | { kind: "paragraph"; text: string };

export type Inline =
  | { kind: "text"; text: string }
  | { kind: "code"; text: string }
  | { kind: "link"; label: string; target: string; image: boolean; title: string | null }
  | { kind: "strong"; children: Inline[] }
  | { kind: "emphasis"; children: Inline[] };

// Nesting deeper than this stays text: a hostile README cannot exhaust the stack.
const MAX_DEPTH = 16;

const FENCE = /^\s*(```|~~~)\s*([\w+#.-]*)/;
const RULE = /^ {0,3}([-*_])(?:\s*\1){2,}\s*$/;
const HEADING = /^ {0,3}(#{1,6})\s+(.*)$/;
const QUOTE = /^ {0,3}>/;
const ITEM = /^\s*(?:[-*+]|(\d+)[.)])\s+/;

const startsBlock = (line: string, depth: number): boolean =>
  ITEM.test(line) || HEADING.test(line) || (QUOTE.test(line) && depth < MAX_DEPTH) || FENCE.test(line) || RULE.test(line);

export const blocks = (source: string): Block[] => [...blockStream(source)];

const linesOf = (source: string): string[] => source.replace(/\r\n?/g, "\n").split("\n");

// The blocks one at a time, read as they are asked for.
const blockStream = (source: string): Generator<Block> => blocksOf(linesOf(source), 0);

function* blocksOf(lines: string[], depth: number): Generator<Block> {
  let i = 0;
  while (i < lines.length) {
    const line = lines[i]!;
    // Fences first, so that a "#" in a shell example never becomes a heading.
    const fence = FENCE.exec(line);
    if (fence) {
      const mark = fence[1]!;
      const body: string[] = [];
      i++;
      while (i < lines.length && !lines[i]!.trimStart().startsWith(mark)) body.push(lines[i++]!);
      i++;
      yield { kind: "code", language: fence[2] ?? "", text: body.join("\n") };
      continue;
    }
    if (line.trim() === "") {
      i++;
      continue;
    }
    if (RULE.test(line)) {
      yield { kind: "rule" };
      i++;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      yield { kind: "heading", level: heading[1]!.length, text: heading[2]!.trim() };
      i++;
      continue;
    }
    if (QUOTE.test(line) && depth < MAX_DEPTH) {
      const inner: string[] = [];
      while (i < lines.length && QUOTE.test(lines[i]!)) inner.push(lines[i++]!.replace(/^ {0,3}> ?/, ""));
      yield { kind: "quote", blocks: [...blocksOf(inner, depth + 1)] };
      continue;
    }
    const item = ITEM.exec(line);
    if (item) {
      const ordered = item[1] !== undefined;
      const items: string[] = [];
      while (i < lines.length && ITEM.test(lines[i]!)) items.push(lines[i++]!.replace(ITEM, "").trim());
      yield { kind: "list", ordered, items };
      continue;
    }
    const text: string[] = [line.trim()];
    i++;
    while (i < lines.length && lines[i]!.trim() !== "" && !startsBlock(lines[i]!, depth)) text.push(lines[i++]!.trim());
    yield { kind: "paragraph", text: text.join(" ") };
  }
}

// The next index of `needle` at or after `from`. Each needle remembers its
// last answer: an opener that never closes must not make every later opener
// search the rest of the line again.
// Made for every emphasis's content, so the memo comes only when asked.
class Finder {
  private memo: Map<string, { from: number; at: number }> | null = null;
  constructor(private readonly text: string) {}
  next(needle: string, from: number): number {
    this.memo ??= new Map();
    const known = this.memo.get(needle);
    if (known && known.from <= from && (known.at === -1 || known.at >= from)) return known.at;
    const at = this.text.indexOf(needle, from);
    if (known) {
      known.from = from;
      known.at = at;
    } else this.memo.set(needle, { from, at });
    return at;
  }
}

interface Match {
  end: number;
  node: Inline;
}

function codeSpan(text: string, at: number, find: Finder): Match | null {
  let run = at;
  while (text[run] === "`") run++;
  const marks = text.slice(at, run);
  // The shortest content: the first same run after at least one character.
  const close = find.next(marks, run + 1);
  if (close < 0) return null;
  return { end: close + marks.length, node: { kind: "code", text: text.slice(run, close).trim() } };
}

const LINK_TAIL = /^\((\S+?)(?:\s+"([^"]*)")?\)/;

function link(text: string, at: number, find: Finder): Match | null {
  const image = text[at] === "!";
  const open = image ? at + 1 : at;
  if (text[open] !== "[") return null;
  const close = find.next("]", open + 1);
  if (close < 0 || text[close + 1] !== "(") return null;
  // A target holds no spaces: the tail is short, and read from here alone.
  const end = find.next(")", close + 2);
  if (end < 0) return null;
  const tail = LINK_TAIL.exec(text.slice(close + 1, end + 1));
  if (!tail) return null;
  return {
    end: close + 1 + tail[0].length,
    node: { kind: "link", label: text.slice(open + 1, close), target: tail[1]!, image, title: tail[2] ?? null },
  };
}

function wrapped(text: string, at: number, marker: string, find: Finder, depth: number): Match | null {
  if (!text.startsWith(marker, at)) return null;
  const close = find.next(marker, at + marker.length + 1);
  if (close < 0) return null;
  const content = text.slice(at + marker.length, close);
  const children: Inline[] = depth >= MAX_DEPTH ? [{ kind: "text", text: content }] : scan(content, depth + 1);
  return { end: close + marker.length, node: { kind: marker.length === 2 ? "strong" : "emphasis", children } };
}

// At each place the constructs are tried in order; the first that matches wins.
function constructAt(text: string, at: number, find: Finder, depth: number): Match | null {
  switch (text[at]) {
    case "`":
      return codeSpan(text, at, find);
    case "!":
    case "[":
      return link(text, at, find);
    case "*":
    case "_": {
      const mark = text[at]!;
      return wrapped(text, at, mark + mark, find, depth) ?? wrapped(text, at, mark, find, depth);
    }
    default:
      return null;
  }
}

// The parts of a text one at a time, read as they are asked for.
function* parts(text: string, depth: number): Generator<Inline> {
  const find = new Finder(text);
  let from = 0;
  let at = 0;
  while (at < text.length) {
    const found = constructAt(text, at, find, depth);
    if (!found) {
      // A run of backticks that found no closer is text as a whole.
      if (text[at] === "`") while (text[at + 1] === "`") at++;
      at++;
      continue;
    }
    if (at > from) yield { kind: "text", text: text.slice(from, at) };
    yield found.node;
    from = at = found.end;
  }
  if (from < text.length) yield { kind: "text", text: text.slice(from) };
}

const scan = (text: string, depth: number): Inline[] => [...parts(text, depth)];

export const inlineParts = (text: string): Inline[] => scan(text, 0);

// Relative paths into a repository and script schemes stay plain text.
export const isSafeTarget = (target: string): boolean => /^(https?|mailto):/i.test(target);

function inlineNode(part: Inline): Node {
  switch (part.kind) {
    case "text":
      return document.createTextNode(part.text);
    case "code": {
      const code = document.createElement("code");
      code.textContent = part.text;
      return code;
    }
    case "strong":
    case "emphasis": {
      const node = document.createElement(part.kind === "strong" ? "strong" : "em");
      appendAll(node, part.children.map(inlineNode));
      return node;
    }
    case "link": {
      const text = (part.label || part.target) + (part.image ? " (image)" : "");
      if (!isSafeTarget(part.target)) return document.createTextNode(text);
      const a = document.createElement("a");
      a.href = part.target;
      a.target = "_blank";
      a.rel = "noopener noreferrer";
      if (part.title) a.title = part.title;
      a.textContent = text;
      return a;
    }
  }
}

export const inline = (text: string): Node[] => inlineParts(text).map(inlineNode);

// One at a time: spreading a hundred thousand nodes into one call overflows the stack.
function appendAll(parent: Node, nodes: Iterable<Node>): void {
  for (const node of nodes) parent.appendChild(node);
}

// A block's element alone, and the elements whose inline text comes in later
// steps (a paragraph, a heading, a list's items).
interface Shell {
  node: Node;
  texts: [Node, string][];
}

function blockShell(block: Block): Shell {
  const withInline = (tag: string, text: string): Shell => {
    const node = document.createElement(tag);
    return { node, texts: [[node, text]] };
  };
  switch (block.kind) {
    case "code": {
      const pre = document.createElement("pre");
      const code = document.createElement("code");
      if (block.language) code.dataset.language = block.language;
      code.textContent = block.text;
      pre.append(code);
      return { node: pre, texts: [] };
    }
    case "rule":
      return { node: document.createElement("hr"), texts: [] };
    case "heading":
      return withInline(`h${block.level}`, block.text);
    case "quote": {
      const quote = document.createElement("blockquote");
      const texts: [Node, string][] = [];
      for (const inner of block.blocks) {
        const shell = blockShell(inner);
        quote.appendChild(shell.node);
        for (const text of shell.texts) texts.push(text);
      }
      return { node: quote, texts };
    }
    case "list": {
      const list = document.createElement(block.ordered ? "ol" : "ul");
      const texts: [Node, string][] = [];
      for (const item of block.items) {
        const li = list.appendChild(document.createElement("li"));
        texts.push([li, item]);
      }
      return { node: list, texts };
    }
    case "paragraph":
      return withInline("p", block.text);
  }
}

// The document a step at a time, each block built whole before it is placed:
// a block growing on the page would be laid out again at every step.
function* drawing(source: string, place: (node: Node) => void): Generator<void> {
  for (const block of blockStream(source)) {
    const { node, texts } = blockShell(block);
    yield;
    for (const [element, text] of texts) {
      for (const part of parts(text, 0)) {
        element.appendChild(inlineNode(part));
        yield;
      }
    }
    place(node);
  }
}

// Past the first screenfuls a long README is drawn while the page goes on: a
// frame's worth of steps at a time, off the page, placed in batches as large
// as what is already there (each placing lays the document out again). An
// empty text node marks where the rest goes; drawing stops when it leaves the page.
const FIRST_STEPS = 1500;
const FRAME_BUDGET_MS = 8;
const STEPS_PER_CLOCK_READ = 64;

export function render(source: string): DocumentFragment {
  const fragment = document.createDocumentFragment();
  let batch = fragment;
  const steps = drawing(source, (node) => batch.appendChild(node));
  for (let i = 0; i < FIRST_STEPS; i++) if (steps.next().done) return fragment;
  const end = fragment.appendChild(document.createTextNode(""));
  batch = document.createDocumentFragment();
  let drawn = FIRST_STEPS;
  let pending = 0;
  let placed = false;
  const frame = () => {
    if (end.isConnected) placed = true;
    else if (placed) return;
    const until = performance.now() + FRAME_BUDGET_MS;
    let done = false;
    while (!done && performance.now() < until) {
      for (let i = 0; i < STEPS_PER_CLOCK_READ && !done; i++) {
        done = steps.next().done === true;
        pending++;
      }
    }
    if (done || pending >= drawn) {
      end.parentNode?.insertBefore(batch, end);
      batch = document.createDocumentFragment();
      drawn += pending;
      pending = 0;
    }
    if (done) end.remove();
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return fragment;
}
