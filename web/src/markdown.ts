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

const FENCE = /^\s*(```|~~~)\s*([\w+#.-]*)/;
const RULE = /^ {0,3}([-*_])(?:\s*\1){2,}\s*$/;
const HEADING = /^ {0,3}(#{1,6})\s+(.*)$/;
const QUOTE = /^ {0,3}>/;
const ITEM = /^\s*(?:[-*+]|(\d+)[.)])\s+/;

const startsBlock = (line: string): boolean =>
  ITEM.test(line) || HEADING.test(line) || QUOTE.test(line) || FENCE.test(line) || RULE.test(line);

export function blocks(source: string): Block[] {
  const lines = source.replace(/\r\n?/g, "\n").split("\n");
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
    if (QUOTE.test(line)) {
      const inner: string[] = [];
      while (i < lines.length && QUOTE.test(lines[i]!)) inner.push(lines[i++]!.replace(/^ {0,3}> ?/, ""));
      out.push({ kind: "quote", blocks: blocks(inner.join("\n")) });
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
    while (i < lines.length && lines[i]!.trim() !== "" && !startsBlock(lines[i]!)) text.push(lines[i++]!.trim());
    out.push({ kind: "paragraph", text: text.join(" ") });
  }
  return out;
}

interface Match {
  at: number;
  end: number;
  node: Inline;
}

// Each construct answers its earliest match from `from`; ties go to the
// construct listed first.
const CONSTRUCTS: ((text: string, from: number) => Match | null)[] = [
  (text, from) => {
    const re = /(`+)([\s\S]+?)\1/g;
    re.lastIndex = from;
    const m = re.exec(text);
    return m ? { at: m.index, end: m.index + m[0].length, node: { kind: "code", text: m[2]!.trim() } } : null;
  },
  (text, from) => {
    const re = /(!?)\[([^\]]*)\]\((\S+?)(?:\s+"([^"]*)")?\)/g;
    re.lastIndex = from;
    const m = re.exec(text);
    if (!m) return null;
    return {
      at: m.index,
      end: m.index + m[0].length,
      node: { kind: "link", label: m[2]!, target: m[3]!, image: m[1] === "!", title: m[4] ?? null },
    };
  },
  (text, from) => {
    const re = /(\*\*|__)(.+?)\1/g;
    re.lastIndex = from;
    const m = re.exec(text);
    return m ? { at: m.index, end: m.index + m[0].length, node: { kind: "strong", children: inlineParts(m[2]!) } } : null;
  },
  (text, from) => {
    const re = /([*_])(.+?)\1/g;
    re.lastIndex = from;
    const m = re.exec(text);
    return m ? { at: m.index, end: m.index + m[0].length, node: { kind: "emphasis", children: inlineParts(m[2]!) } } : null;
  },
];

export function inlineParts(text: string): Inline[] {
  const out: Inline[] = [];
  let from = 0;
  for (;;) {
    let best: Match | null = null;
    for (const find of CONSTRUCTS) {
      const found = find(text, from);
      if (found && (!best || found.at < best.at)) best = found;
    }
    if (!best) break;
    if (best.at > from) out.push({ kind: "text", text: text.slice(from, best.at) });
    out.push(best.node);
    from = best.end;
  }
  if (from < text.length) out.push({ kind: "text", text: text.slice(from) });
  return out;
}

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
      node.append(...part.children.map(inlineNode));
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

function blockNode(block: Block): Node {
  const withInline = (tag: string, text: string) => {
    const node = document.createElement(tag);
    node.append(...inline(text));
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
      quote.append(...block.blocks.map(blockNode));
      return quote;
    }
    case "list": {
      const list = document.createElement(block.ordered ? "ol" : "ul");
      list.append(...block.items.map((item) => withInline("li", item)));
      return list;
    }
    case "paragraph":
      return withInline("p", block.text);
  }
}

export function render(source: string): DocumentFragment {
  const fragment = document.createDocumentFragment();
  fragment.append(...blocks(source).map(blockNode));
  return fragment;
}
