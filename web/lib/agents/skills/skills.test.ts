// Skills: names on disk, the export and SKILL.md texts, and the syncs on real temporary folders
// (a rename, a disable, a folder shared with another workspace).
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { Workflow } from "../workflows/model";
import { workflowStore } from "../workflows/store";
import { coerceSkills, skillExportText, skillFolderName, skillMdText, type Skill } from "./model";
import { addSkill, removeSkill, setSkillSyncHost, skillSyncsSettled, toggleSkill, updateSkill, type SkillFiles, type SkillFolder } from "./store";

const SKILL: Skill = {
  id: "abcdef0123456789",
  name: "Meeting notes",
  description: "When a meeting\n  ended",
  body: "\n1. Collect \"decisions\"\n2. Write them down\n",
  enabled: true,
  createdAt: "2026-03-04T10:00:00.000Z",
  updatedAt: 1,
};

describe("skill texts", () => {
  it.each([
    ["Meeting notes", "meeting-notes-abcdef01"],
    ["회의록", "skill-abcdef01"],
    ["A".repeat(49) + " b c", `${"a".repeat(49)}-abcdef01`],
    ["x".repeat(60), `${"x".repeat(50)}-abcdef01`],
  ])("%s has the folder %s", (name, folder) => expect(skillFolderName({ ...SKILL, name })).toBe(folder));

  it("writes the export and SKILL.md", () => {
    expect(skillExportText({ ...SKILL, enabled: false })).toBe(
      ["---", 'name: "Meeting notes"', 'description: "When a meeting\n  ended"', "enabled: false", "---", "", '1. Collect "decisions"\n2. Write them down', ""].join("\n"),
    );
    const workflow: Workflow = { id: "w1", name: "Minutes", description: "", diagram: "flowchart TD\n  A[Listen] --> B[Write]", createdAt: "", updatedAt: 0 };
    expect(skillMdText({ ...SKILL, workflowId: "w1" }, workflow)).toBe(
      [
        "---",
        'name: "meeting-notes-abcdef01"',
        'description: "Meeting notes: When a meeting ended"',
        "---",
        "",
        "# Meeting notes",
        "",
        '1. Collect "decisions"\n2. Write them down',
        "",
        "## Workflow: Minutes",
        "",
        "```mermaid\nflowchart TD\n  A[Listen] --> B[Write]\n```",
        "",
        "단계:\n- Listen\n- Write\n\n흐름:\n- Listen → Write",
        "",
      ].join("\n"),
    );
    expect(skillMdText({ ...SKILL, description: "", body: " " })).toBe('---\nname: "meeting-notes-abcdef01"\ndescription: "Meeting notes"\n---\n\n# Meeting notes\n');
  });

  it("reads stored lists newest first, without entries lacking id or name", () => {
    expect(coerceSkills([{ id: "a", name: "A", createdAt: "1" }, { id: "b", name: "B", createdAt: "2", enabled: false }, { id: "a", name: "again" }, { id: "c" }])).toEqual([
      { id: "b", name: "B", description: "", body: "", enabled: false, createdAt: "2", updatedAt: 0 },
      { id: "a", name: "A", description: "", body: "", enabled: true, createdAt: "1", updatedAt: 0 },
    ]);
  });
});

function folderFiles(root: string): SkillFiles {
  const at = (rel: string) => join(root, rel);
  return {
    writeTextFile: async (rel, text) => {
      mkdirSync(dirname(at(rel)), { recursive: true });
      writeFileSync(at(rel), text);
    },
    deleteFile: async (rel) => rmSync(at(rel)),
    deleteFolder: async (rel) => {
      if (!existsSync(at(rel))) throw new Error("missing");
      rmSync(at(rel), { recursive: true });
    },
  };
}

const list = (dir: string) => (existsSync(dir) ? readdirSync(dir).sort() : []);

describe("skill syncs on real folders", () => {
  let base = "";
  let main = "";
  let linked = "";
  let shared = "";
  let undo = () => {};
  let excluded: Array<[string, string[]]> = [];
  beforeEach(() => {
    localStorage.clear();
    base = mkdtempSync(join(tmpdir(), "orvane-skills-"));
    [main, linked, shared] = ["main", "linked", "shared"].map((n) => join(base, n));
    [main, linked, shared].forEach((d) => mkdirSync(d));
    excluded = [];
    const folders: SkillFolder[] = [
      { root: main, shared: false },
      { root: linked, shared: false },
      { root: linked, shared: false },
      { root: shared, shared: true },
    ];
    undo = setSkillSyncHost({
      files: (root) => folderFiles(root),
      folders: () => folders,
      excludeFromGit: async (root, paths) => void excluded.push([root, paths]),
    });
  });
  afterEach(() => {
    undo();
    rmSync(base, { recursive: true, force: true });
  });

  it("a rename replaces the folders, a disable removes them and keeps the export", async () => {
    // a skill folder of another workspace's skill left in the shared folder earlier
    const s = addSkill(main, { name: " Meeting notes ", description: "After meetings", body: "Write minutes" }, new Date("2026-03-04T10:00:00Z"))!;
    mkdirSync(join(shared, ".claude/skills", skillFolderName(s)), { recursive: true });
    await skillSyncsSettled();
    const id8 = s.id.slice(0, 8);
    for (const root of [main, linked]) {
      expect(list(join(root, ".claude/skills"))).toEqual([`meeting-notes-${id8}`]);
      expect(list(join(root, ".codex/skills"))).toEqual([`meeting-notes-${id8}`]);
    }
    expect(readFileSync(join(main, ".claude/skills", `meeting-notes-${id8}`, "SKILL.md"), "utf8")).toContain('description: "Meeting notes: After meetings"');
    expect(list(join(main, ".orvane/skills"))).toEqual([`meeting-notes-${id8}.md`]);
    // the shared folder gets none, and what this workspace's skill had there is gone
    expect(list(join(shared, ".claude/skills"))).toEqual([]);
    expect(list(join(shared, ".codex/skills"))).toEqual([]);
    expect(excluded).toEqual([
      [main, [`.claude/skills/meeting-notes-${id8}/`, `.codex/skills/meeting-notes-${id8}/`]],
      [linked, [`.claude/skills/meeting-notes-${id8}/`, `.codex/skills/meeting-notes-${id8}/`]],
    ]);

    updateSkill(main, s.id, { name: "Meeting summary" });
    await skillSyncsSettled();
    expect(list(join(linked, ".claude/skills"))).toEqual([`meeting-summary-${id8}`]);
    expect(list(join(main, ".codex/skills"))).toEqual([`meeting-summary-${id8}`]);
    expect(list(join(main, ".orvane/skills"))).toEqual([`meeting-summary-${id8}.md`]);

    toggleSkill(main, s.id);
    await skillSyncsSettled();
    expect(list(join(main, ".claude/skills"))).toEqual([]);
    expect(list(join(linked, ".codex/skills"))).toEqual([]);
    expect(readFileSync(join(main, ".orvane/skills", `meeting-summary-${id8}.md`), "utf8")).toContain("enabled: false");
    expect(excluded.at(-1)).toEqual([linked, []]);

    removeSkill(main, s.id);
    await skillSyncsSettled();
    expect(list(join(main, ".orvane/skills"))).toEqual([]);
  });

  it("a shared folder is cleaned once per change of the skill set", async () => {
    const a = addSkill(main, { name: "A" })!;
    await skillSyncsSettled();
    // a folder put there by hand after the cleaning is left until the set changes
    mkdirSync(join(shared, ".claude/skills", skillFolderName(a)), { recursive: true });
    updateSkill(main, a.id, { body: "changed body" });
    await skillSyncsSettled();
    expect(list(join(shared, ".claude/skills"))).toEqual([skillFolderName(a)]);
    addSkill(main, { name: "B" });
    await skillSyncsSettled();
    expect(list(join(shared, ".claude/skills"))).toEqual([]);
  });

  it("names the linked workflow in SKILL.md", async () => {
    workflowStore.write(main, [{ id: "w1", name: "Flow", description: "", diagram: "flowchart TD\n  A --> B", createdAt: "", updatedAt: 0 }]);
    const s = addSkill(main, { name: "With flow", workflowId: "w1" })!;
    await skillSyncsSettled();
    expect(readFileSync(join(main, ".codex/skills", skillFolderName(s), "SKILL.md"), "utf8")).toContain("## Workflow: Flow");
  });
});
