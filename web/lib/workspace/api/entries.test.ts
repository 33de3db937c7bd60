import { describe, expect, it } from "vitest";

import { fileData, fileEntry, isListedFile, newestFirst } from "./entries";

describe("file entries", () => {
  it.each([
    ["a/b/Photo.JPG", { name: "Photo.JPG", ext: "jpg", kind: "image", mime: "image/jpeg" }],
    ["docs/Report.final.PDF", { name: "Report.final.PDF", ext: "pdf", kind: "pdf", mime: "application/pdf" }],
    ["Makefile", { name: "Makefile", ext: "", kind: "code", mime: "application/octet-stream" }],
    ["cfg/.env", { name: ".env", ext: "env", kind: "text", mime: "text/plain" }],
    ["v.1/readme", { name: "readme", ext: "", kind: "other", mime: "application/octet-stream" }],
    ["clip.webm", { name: "clip.webm", ext: "webm", kind: "audio", mime: "audio/webm" }],
  ])("%s", (relPath, expected) => {
    expect(fileEntry({ relPath, modifiedMs: 5, size: 9, downloaded: false })).toEqual({
      relPath,
      modifiedMs: 5,
      size: 9,
      downloaded: false,
      ...expected,
    });
  });

  it("keeps a stored MIME type over the one of the name", () => {
    expect(fileEntry({ relPath: "x.bin", modifiedMs: 0, size: 0, downloaded: true }, "image/png").mime).toBe("image/png");
  });

  it("builds file data with the size from the Base64 length", () => {
    expect(fileData("a/b.png", "QUI=")).toEqual({ relPath: "a/b.png", name: "b.png", mime: "image/png", size: 2, base64: "QUI=" });
  });

  it("sorts newest first, keeping the order of equal times", () => {
    const items = [
      { id: "a", modifiedMs: 1 },
      { id: "b", modifiedMs: 3 },
      { id: "c", modifiedMs: 1 },
      { id: "d", modifiedMs: 2 },
    ];
    expect(newestFirst(items).map((i) => i.id)).toEqual(["b", "d", "a", "c"]);
  });
});

describe("the browser file list", () => {
  it.each([
    ["a.txt", true],
    ["img/p.png", true],
    ["deep/er/data.csv", true],
    [".gitignore", true],
    [".github/workflow.yml", true],
    ["git/config", true],
    ["note.md", false],
    ["sub/Readme.MARKDOWN", false],
    ["page.mdx", false],
    ["node_modules/pkg/a.txt", false],
    ["a/.git/config", false],
    ["x/.obsidian/app.json", false],
    ["deep/.venv/lib/x.py", false],
    [".yarn/cache.zip", false],
    ["node_modules.txt", true],
    [".DS_Store", false],
    ["sub/Thumbs.db", false],
    ["desktop.ini", false],
    ["sub/.Note.md.orv.json", false],
    ["sub/Note.orv.json", true],
    ["photo.png.icloud", false],
  ])("%s listed: %s", (relPath, listed) => {
    expect(isListedFile(relPath)).toBe(listed);
  });
});
