// The files that notes name: audio links and image embeds, and the names that must reach no file.
import { describe, expect, it } from "vitest";

import type { FileData } from "../api/types";
import { isSafeWorkspacePath, resolvedInside } from "./paths";
import { embedCandidates, resolveAttachment, resolveEmbed } from "./resolve";

/** A reader over `files`, recording every path asked for. */
function reader(files: string[]) {
  const asked: string[] = [];
  const read = async (relPath: string): Promise<FileData> => {
    asked.push(relPath);
    if (!files.includes(relPath)) throw new Error(`not found: ${relPath}`);
    return { relPath, name: relPath, mime: "image/png", size: 1, base64: btoa(encodeURIComponent(relPath)) };
  };
  return { read, asked };
}

const NFD = (s: string) => s.normalize("NFD");

describe("names that would leave the workspace", () => {
  it.each([
    ["../secret.txt", false],
    ["a/../../secret.txt", false],
    ["%2e%2e/secret.txt", false],
    ["a/%2E%2E%2F%2E%2E/secret", false],
    ["%252e%252e/secret", false],
    ["..\\secret", false],
    ["/etc/passwd", false],
    ["%2Fetc/passwd", false],
    ["\\\\host\\share", false],
    ["C:/Windows/win.ini", false],
    ["a\u0000b", false],
    ["", false],
    ["a/_files/x.png", true],
    ["a/..b/x.png", true],
    ["100%.png", true],
  ])("%j is safe: %s", (path, safe) => {
    expect(isSafeWorkspacePath(path)).toBe(safe);
  });
});

describe("a picture's path resolved inside the workspace", () => {
  it.each([
    ["a/../pics/x.png", "pics/x.png"],
    ["a/./b//x.png", "a/b/x.png"],
    ["a/../../x.png", null],
    ["/etc/passwd", null],
    ["a/%2e%2e/%2e%2e/x.png", null],
  ])("%j → %s", (path, want) => {
    expect(resolvedInside(path)).toBe(want);
  });
});

describe("image embeds", () => {
  it("look in each attachment folder beside the note and under the note's own folder, NFC then NFD, without repeats", () => {
    expect(embedCandidates("Notes/Café.md", "pic.png")).toEqual([
      "Notes/_files/pic.png",
      "Notes/Café/_files/pic.png",
      NFD("Notes/Café/_files/pic.png"),
      "Notes/.files/pic.png",
      "Notes/Café/.files/pic.png",
      NFD("Notes/Café/.files/pic.png"),
    ]);
    expect(embedCandidates("n.md", "a.png", ["att", "/att/"])).toEqual(["att/a.png", "n/att/a.png"]);
  });

  it("answer the first readable file with its type", async () => {
    const { read, asked } = reader(["Notes/.files/pic.png", "Notes/Plan/.files/pic.png"]);
    expect(await resolveEmbed(read, "Notes/Plan.md", "pic.png")).toEqual({ base64: btoa("Notes%2F.files%2Fpic.png"), mime: "image/png" });
    expect(asked).toEqual(["Notes/_files/pic.png", "Notes/Plan/_files/pic.png", "Notes/.files/pic.png"]);
  });

  it("find a file stored under its NFD name", async () => {
    const { read } = reader([NFD("_files/Café.png")]);
    expect(await resolveEmbed(read, "n.md", "Café.png")).not.toBeNull();
  });

  it.each(["../../etc/passwd", "%2e%2e/%2e%2e/secret.png", "/etc/passwd", "x/../../../secret.png"])(
    "resolve %j to nothing without reading anything",
    async (name) => {
      const { read, asked } = reader(["secret.png", "etc/passwd"]);
      expect(await resolveEmbed(read, "a/b/n.md", name)).toBeNull();
      expect(asked).toEqual([]);
    },
  );
});

describe("audio links", () => {
  it("read the link as a workspace path, then once with its segments decoded", async () => {
    const { read, asked } = reader(["Audio/my talk.mp3"]);
    expect(await resolveAttachment(read, "Audio/my%20talk.mp3")).not.toBeNull();
    expect(asked).toEqual(["Audio/my%20talk.mp3", "Audio/my talk.mp3"]);
    expect(await resolveAttachment(read, "Audio/none.mp3")).toBeNull();
    expect(asked.slice(2)).toEqual(["Audio/none.mp3"]);
  });

  it.each(["%2e%2e/%2e%2e/home/u/.ssh/id_rsa", "../x.mp3", "/tmp/x.mp3"])("resolve %j to nothing", async (href) => {
    const { read, asked } = reader(["x.mp3"]);
    expect(await resolveAttachment(read, href)).toBeNull();
    expect(asked).toEqual([]);
  });
});
