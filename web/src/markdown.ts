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

export const blocks = (source: string): Block[] => blocksOf(source.replace(/\r\n?/g, "\n").split("\n"), 0);

function blocksOf(lines: string[], depth: number): Block[] {
  const out: Block[] = [];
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
      out.push({ kind: "code", language: fence[2] ?? "", text: body.join("\n") });
      continue;
    }
    if (line.trim() === "") {
      i++;
      continue;
    }
    if (RULE.test(line)) {
      out.push({ kind: "rule" });
      i++;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      out.push({ kind: "heading", level: heading[1]!.length, text: heading[2]!.trim() });
      i++;
      continue;
    }
    if (QUOTE.test(line) && depth < MAX_DEPTH) {
      const inner: string[] = [];
      while (i < lines.length && QUOTE.test(lines[i]!)) inner.push(lines[i++]!.replace(/^ {0,3}> ?/, ""));
      out.push({ kind: "quote", blocks: blocksOf(inner, depth + 1) });
      continue;
    }
    const item = ITEM.exec(line);
    if (item) {
      const ordered = item[1] !== undefined;
      const items: string[] = [];
      while (i < lines.length && ITEM.test(lines[i]!)) items.push(lines[i++]!.replace(ITEM, "").trim());
      out.push({ kind: "list", ordered, items });
      continue;
    }
    const text: string[] = [line.trim()];
    i++;
    while (i < lines.length && lines[i]!.trim() !== "" && !startsBlock(lines[i]!, depth)) text.push(lines[i++]!.trim());
    out.push({ kind: "paragraph", text: text.join(" ") });
  }
  return out;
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

function scan(text: string, depth: number): Inline[] {
  const out: Inline[] = [];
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
    if (at > from) out.push({ kind: "text", text: text.slice(from, at) });
    out.push(found.node);
    from = at = found.end;
  }
  if (from < text.length) out.push({ kind: "text", text: text.slice(from) });
  return out;
}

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

function blockNode(block: Block): Node {
  const withInline = (tag: string, text: string) => {
    const node = document.createElement(tag);
    appendAll(node, inline(text));
    return node;
  };
  switch (block.kind) {
    case "code": {
      const pre = document.createElement("pre");
      const code = document.createElement("code");
      if (block.language) code.dataset.language = block.language;
      code.textContent = block.text;
      pre.append(code);
      return pre;
    }
    case "rule":
      return document.createElement("hr");
    case "heading":
      return withInline(`h${block.level}`, block.text);
    case "quote": {
      const quote = document.createElement("blockquote");
      appendAll(quote, block.blocks.map(blockNode));
      return quote;
    }
    case "list": {
      const list = document.createElement(block.ordered ? "ol" : "ul");
      appendAll(list, block.items.map((item) => withInline("li", item)));
      return list;
    }
    case "paragraph":
      return withInline("p", block.text);
  }
}

export function render(source: string): DocumentFragment {
  const fragment = document.createDocumentFragment();
  appendAll(fragment, blocks(source).map(blockNode));
  return fragment;
}
