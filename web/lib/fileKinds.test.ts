import { describe, expect, it } from "vitest";

import { extensionOf, fileKindOf, mimeOf } from "@/lib/fileKinds";

describe("fileKindOf", () => {
  it.each([
    ["Notes.MD", "markdown"],
    ["draft.mdx", "markdown"],
    ["site.lnk", "link"],
    ["data.TSV", "csv"],
    ["book.xlsm", "xlsx"],
    ["report.hwpx", "hwpx"],
    ["board.canvas", "canvas"],
    ["map.xmind", "mindmap"],
    // svg is an image before it is code, webm audio before video
    ["logo.svg", "image"],
    ["clip.webm", "audio"],
    ["clip.m4v", "video"],
    ["main.rs", "code"],
    ["build.dockerfile", "code"],
    ["notes.txt", "text"],
    ["prod.env", "text"],
    [".gitignore", "text"],
    [".env", "text"],
    [".env.local", "text"],
    [".ENV.Production", "text"],
    // an extension of an earlier row still wins over the .env name
    [".env.json", "code"],
    ["Makefile", "code"],
    ["GNUmakefile", "code"],
    ["Dockerfile", "code"],
    ["Dockerfile.dev", "code"],
    ["makefile.am", "code"],
    [".bashrc", "code"],
    [".EditorConfig", "code"],
    ["src/sub.dir/Makefile", "code"],
    ["README", "other"],
    ["archive.zip", "other"],
    ["trailing.", "other"],
    ["environment", "other"],
    ["dockerfiles", "other"],
  ])("%s is %s", (name, kind) => {
    expect(fileKindOf(name)).toBe(kind);
  });
});

describe("mimeOf", () => {
  it.each([
    ["photo.JPG", "image/jpeg"],
    ["icon.ico", "image/x-icon"],
    ["sheet.xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"],
    ["doc.hwpx", "application/hwp+zip"],
    ["board.canvas", "application/json"],
    ["site.lnk", "application/json"],
    ["voice.opus", "audio/ogg"],
    ["clip.webm", "audio/webm"],
    ["clip.mov", "video/quicktime"],
    [".env", "text/plain"],
    [".env.local", "text/plain"],
    ["prod.env", "application/octet-stream"],
    ["main.rs", "application/octet-stream"],
    ["Makefile", "application/octet-stream"],
    ["constructor", "application/octet-stream"],
    ["x.constructor", "application/octet-stream"],
  ])("%s is %s", (name, mime) => {
    expect(mimeOf(name)).toBe(mime);
  });

  it("takes the text after the last dot as the extension", () => {
    expect([extensionOf("a.tar.GZ"), extensionOf("Makefile"), extensionOf("dir.v2/notes")]).toEqual(["gz", "", ""]);
  });
});
