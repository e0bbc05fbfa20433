import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { blocks, inlineParts, isSafeTarget } from "../../src/markdown";

describe("markdown blocks", () => {
  const cases: { name: string; source: string; want: unknown }[] = [
    {
      name: "a fence keeps a heading mark and a script tag verbatim, to its end when never closed",
      source: "```sh\n# not a heading\n<script>alert(1)</script>\n```\n~~~\nopen",
      want: [
        { kind: "code", language: "sh", text: "# not a heading\n<script>alert(1)</script>" },
        { kind: "code", language: "", text: "open" },
      ],
    },
    {
      name: "headings, rules and CR line ends",
      source: "# One\r\n\r\n  ###   Three  \r---\n* * *\n####### seven",
      want: [
        { kind: "heading", level: 1, text: "One" },
        { kind: "heading", level: 3, text: "Three" },
        { kind: "rule" },
        { kind: "rule" },
        { kind: "paragraph", text: "####### seven" },
      ],
    },
    {
      name: "a list directly after a paragraph line ends the paragraph; ')' numbers an ordered list",
      source: "Some text\n  wrapped\n- one\n- two\n\n1) first\n2) second",
      want: [
        { kind: "paragraph", text: "Some text wrapped" },
        { kind: "list", ordered: false, items: ["one", "two"] },
        { kind: "list", ordered: true, items: ["first", "second"] },
      ],
    },
    {
      name: "a quote holding a heading and a list",
      source: "> ## Inside\n>- a\n> - b\nafter",
      want: [
        {
          kind: "quote",
          blocks: [
            { kind: "heading", level: 2, text: "Inside" },
            { kind: "list", ordered: false, items: ["a", "b"] },
          ],
        },
        { kind: "paragraph", text: "after" },
      ],
    },
  ];
  for (const c of cases) test(c.name, () => assert.deepEqual(blocks(c.source), c.want));
});

describe("markdown inline", () => {
  const cases: { name: string; text: string; want: unknown }[] = [
    {
      name: "a code span wins over the asterisks inside it",
      text: "run `a **b** c` now",
      want: [
        { kind: "text", text: "run " },
        { kind: "code", text: "a **b** c" },
        { kind: "text", text: " now" },
      ],
    },
    {
      name: "strong holds emphasis, scanned again",
      text: "**big _and_ bold** end",
      want: [
        { kind: "strong", children: [{ kind: "text", text: "big " }, { kind: "emphasis", children: [{ kind: "text", text: "and" }] }, { kind: "text", text: " bold" }] },
        { kind: "text", text: " end" },
      ],
    },
    {
      name: "links and images with and without titles",
      text: '[docs](https://x.test "The docs") and ![logo](https://x.test/l.png) and [rel](docs/a.md)',
      want: [
        { kind: "link", label: "docs", target: "https://x.test", image: false, title: "The docs" },
        { kind: "text", text: " and " },
        { kind: "link", label: "logo", target: "https://x.test/l.png", image: true, title: null },
        { kind: "text", text: " and " },
        { kind: "link", label: "rel", target: "docs/a.md", image: false, title: null },
      ],
    },
    {
      name: "raw markup and tables stay text",
      text: "<img src=x onerror=alert(1)> | a | b |",
      want: [{ kind: "text", text: "<img src=x onerror=alert(1)> | a | b |" }],
    },
  ];
  for (const c of cases) test(c.name, () => assert.deepEqual(inlineParts(c.text), c.want));

  test("only web and mail targets become links", () => {
    const table: [string, boolean][] = [
      ["https://example.test", true],
      ["HTTP://example.test", true],
      ["mailto:a@b.test", true],
      ["javascript:alert(1)", false],
      ["docs/setup.md", false],
      ["//evil.test/x", false],
    ];
    for (const [target, safe] of table) assert.equal(isSafeTarget(target), safe, target);
  });
});

describe("markdown on deep and long input", () => {
  const depth = (list: ReturnType<typeof blocks>): number => {
    let n = 0;
    let current = list;
    while (current[0]?.kind === "quote") {
      n++;
      current = current[0].blocks;
    }
    return n;
  };

  test("quotes nest sixteen deep; the rest stays text", () => {
    const parsed = blocks(">".repeat(100_000) + " deep");
    assert.equal(depth(parsed), 16);
    let inner = parsed;
    for (let i = 0; i < 16; i++) inner = (inner[0] as { blocks: typeof parsed }).blocks;
    assert.equal(inner.length, 1);
    assert.equal(inner[0]!.kind, "paragraph");
    assert.ok((inner[0] as { text: string }).text.endsWith("> deep"));
  });

  test("nested emphasis past sixteen levels stays text", () => {
    const n = 50_000;
    const text = "*_".repeat(n) + "x" + "_*".repeat(n);
    let levels = 0;
    let parts = inlineParts(text);
    for (;;) {
      const nested = parts.find((p) => p.kind === "emphasis" || p.kind === "strong");
      if (!nested || !("children" in nested)) break;
      levels++;
      parts = nested.children;
    }
    assert.ok(levels <= 16, `${levels} levels`);
    assert.ok(parts.some((p) => p.kind === "text"));
  });

  // Openers that never close must not each search the rest of the line.
  const unclosed: [string, string][] = [
    ["brackets", "[a "],
    ["images", "![a "],
    ["labels without a target", "[a] "],
    ["a run of backticks", "`"],
    ["a run of brackets", "["],
  ];
  for (const [name, unit] of unclosed) {
    test(`a long line of unclosed ${name} is one text`, () => {
      const text = unit.repeat(200_000);
      assert.deepEqual(inlineParts(text), [{ kind: "text", text }]);
    });
  }

  test("runs of a hundred thousand asterisks or underscores finish", () => {
    for (const mark of ["*", "_"]) {
      const parts = inlineParts(mark.repeat(100_000));
      assert.ok(parts.length > 0);
    }
  });

  test("a closer far away is still found after many openers that are not closed", () => {
    const text = "[x ".repeat(1000) + "**bold**";
    const parts = inlineParts(text);
    assert.deepEqual(parts.at(-1), { kind: "strong", children: [{ kind: "text", text: "bold" }] });
  });
});
