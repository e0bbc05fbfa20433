import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { baseName, extensionOf, fileSize, validateFile } from "../../src/panels/detail/attachments";

const MIB = 1024 * 1024;

describe("attachment sizes", () => {
  test("whole kilobytes rounded up below a megabyte, one decimal from there", () => {
    const cases: [number, string][] = [
      [0, "0 KB"],
      [1, "1 KB"],
      [1024, "1 KB"],
      [1025, "2 KB"],
      [MIB - 1, "1024 KB"],
      [MIB, "1.0 MB"],
      [1.26 * MIB, "1.3 MB"],
      [3 * MIB, "3.0 MB"],
    ];
    for (const [bytes, text] of cases) assert.equal(fileSize(bytes), text, `${bytes} bytes`);
  });

  test("an empty file and one above 3 MiB are refused; 3 MiB itself goes in", () => {
    const cases: [number, string | null][] = [
      [0, "This file is empty."],
      [1, null],
      [3 * MIB, null],
      [3 * MIB + 1, "Files can be up to 3 MB each."],
      [10 * MIB, "Files can be up to 3 MB each."],
    ];
    for (const [size, refusal] of cases) assert.equal(validateFile({ size }), refusal, `${size} bytes`);
  });
});

describe("attachment names", () => {
  test("the preview reads up to five capitals after the last dot", () => {
    const cases: [string, string][] = [
      ["report.pdf", "PDF"],
      ["archive.tar.gz", "GZ"],
      ["notes.markdown", "MARKD"],
      ["Makefile", ""],
      [".env", "ENV"],
      ["trailing.", ""],
    ];
    for (const [name, shown] of cases) assert.equal(extensionOf(name), shown, name);
  });

  test("only the file name is offered for saving, whatever folders came with it", () => {
    const cases: [string, string][] = [
      ["report.pdf", "report.pdf"],
      ["a/b/report.pdf", "report.pdf"],
      ["C:\\Users\\me\\report.pdf", "report.pdf"],
      ["mixed\\dir/and\\report.pdf", "report.pdf"],
      ["folder/", ""],
    ];
    for (const [name, base] of cases) assert.equal(baseName(name), base, name);
  });
});
